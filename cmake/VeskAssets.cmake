# Third-party assets packed into the application's resources at build time. tools/install-deps
# puts the npm packages into a cache outside the source tree; when that cache is missing the
# build goes on and the application falls back to a system font and draws no icons.

if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(_vesk_cache_default "$ENV{XDG_CACHE_HOME}/vesk-control/npm")
else()
    set(_vesk_cache_default "$ENV{HOME}/.cache/vesk-control/npm")
endif()
set(VESK_NPM_CACHE "${_vesk_cache_default}" CACHE PATH "npm cache holding the font and icon packages")

# Jost in the weights the text styles use (regular, medium, semi-bold), with the tutorial's light
# messages and medium italic keywords. Only the Latin subset:
# the extended subset has the same family and weight but lacks the basic letters, and would
# shadow them; characters outside Latin fall back to a system font glyph by glyph.
set(VESK_FONT_FILES
    jost-latin-300-normal.woff jost-latin-400-normal.woff jost-latin-500-normal.woff
    jost-latin-500-italic.woff jost-latin-600-normal.woff)
# The face the generated model's panel legends are printed in (tools/model_assets).
set(VESK_LEGEND_FONT "${VESK_NPM_CACHE}/node_modules/@fontsource/jost/files/jost-latin-500-normal.woff")
# Only the icons the elements draw: resource name -> file in the icon package.
set(VESK_ICON_FILES
    "delete_outline=outlined/delete.svg"
    "usb=filled/usb.svg"
    "bluetooth=filled/bluetooth.svg"
    "science=outlined/science.svg"
    "link=filled/link.svg"
    "link_off=filled/link_off.svg"
    "refresh=filled/refresh.svg"
    "expand_more=filled/expand_more.svg"
    "sports_esports=filled/sports_esports.svg"
    "piano=filled/piano.svg"
    "music_note=filled/music_note.svg"
    "speed=filled/speed.svg"
    "touch_app=filled/touch_app.svg"
    "tune=filled/tune.svg"
    "play_arrow=filled/play_arrow.svg"
    "stop=filled/stop.svg"
    "schedule=filled/schedule.svg"
    "menu_book=filled/menu_book.svg"
    "arrow_back=filled/arrow_back.svg"
    "chevron_right=filled/chevron_right.svg"
    "check=filled/check.svg"
    "check_box=filled/check_box.svg"
    "check_box_outline_blank=filled/check_box_outline_blank.svg"
    "close=filled/close.svg"
    "arrow_drop_down=filled/arrow_drop_down.svg"
    "brush=outlined/brush.svg"
    "casino=filled/casino.svg"
    "help_outline=outlined/help_outline.svg"
    "settings=outlined/settings.svg"
    "arrow_forward=filled/arrow_forward.svg"
    "arrow_downward=filled/arrow_downward.svg"
    "grid_view=filled/grid_view.svg"
    "wifi=filled/wifi.svg"
    "remove=filled/remove.svg"
    "lock=filled/lock.svg")

function(vesk_add_third_party_assets target)
    set(_font_dir "${VESK_NPM_CACHE}/node_modules/@fontsource/jost/files")
    set(_icon_dir "${VESK_NPM_CACHE}/node_modules/@material-design-icons/svg")
    set(_out "${CMAKE_CURRENT_BINARY_DIR}/third_party_assets")
    set(_files "")

    set(_fonts_found TRUE)
    foreach(_font IN LISTS VESK_FONT_FILES)
        if(NOT EXISTS "${_font_dir}/${_font}")
            set(_fonts_found FALSE)
        endif()
    endforeach()
    if(_fonts_found)
        foreach(_font IN LISTS VESK_FONT_FILES)
            configure_file("${_font_dir}/${_font}" "${_out}/fonts/${_font}" COPYONLY)
            list(APPEND _files "${_out}/fonts/${_font}")
        endforeach()
    else()
        message(WARNING "Jost font not found in ${_font_dir} (run tools/install-deps); "
                        "the application will use a system sans-serif font")
    endif()

    foreach(_entry IN LISTS VESK_ICON_FILES)
        string(REPLACE "=" ";" _pair "${_entry}")
        list(GET _pair 0 _name)
        list(GET _pair 1 _path)
        if(EXISTS "${_icon_dir}/${_path}")
            configure_file("${_icon_dir}/${_path}" "${_out}/icons/${_name}.svg" COPYONLY)
            list(APPEND _files "${_out}/icons/${_name}.svg")
        else()
            message(WARNING "Material icon ${_path} not found in ${_icon_dir} (run tools/install-deps); "
                            "it will not be drawn")
        endif()
    endforeach()

    if(_files)
        qt_add_resources(${target} vesk_third_party_assets
            PREFIX /vesk/assets
            BASE "${_out}"
            FILES ${_files})
    endif()
endfunction()
