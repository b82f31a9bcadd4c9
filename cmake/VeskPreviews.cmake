# Packs the app previews that tools/app_previews paints into `target` as
# :/qt/qml/Vesk/assets/previews/<name>.webp. Writing WebP needs Qt's image-formats plug-ins
# (qt6-image-formats-plugins, installed by tools/install-deps); the cards show a painted
# placeholder for any image that is missing or does not decode.
set(VESK_PREVIEW_NAMES sketch life euclidean flute theremin orbit shaker)

function(vesk_add_app_previews target)
    set(_out "${CMAKE_CURRENT_BINARY_DIR}/app_previews")
    set(_files "")
    foreach(_name IN LISTS VESK_PREVIEW_NAMES)
        list(APPEND _files "${_out}/${_name}.webp")
    endforeach()
    # Leaks inside the platform plug-ins of a one-shot program are no concern of the build.
    add_custom_command(OUTPUT ${_files}
        COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen
                $<TARGET_FILE:app_previews> ${_out}
        DEPENDS app_previews
        COMMENT "Painting the app previews")
    qt_add_resources(${target} vesk_app_previews
        PREFIX /qt/qml/Vesk/assets/previews
        BASE "${_out}"
        FILES ${_files})
endfunction()
