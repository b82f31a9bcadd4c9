# Compiler flags shared by every target of the project.
add_library(vesk_flags INTERFACE)
target_compile_options(vesk_flags INTERFACE -Wall -Wextra)
if(VESK_WERROR)
    target_compile_options(vesk_flags INTERFACE -Werror)
endif()
if(VESK_SANITIZE)
    set(_vesk_san -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_compile_options(${_vesk_san})
    add_link_options(-fsanitize=address,undefined)
endif()

# Sources are globbed; when a header appears after the first build, Qt's AUTOMOC keeps its old
# (empty) moc list and the link fails. Dropping the target's autogen state whenever its source
# list changes makes incremental builds pick new Q_OBJECT headers up.
function(vesk_autogen_guard target)
    get_target_property(_sources ${target} SOURCES)
    # Extra arguments: further source lists (interface sources of linked support libraries).
    string(MD5 _hash "${_sources};${ARGN}")
    get_target_property(_bin ${target} BINARY_DIR)
    set(_stamp ${_bin}/${target}.sources.md5)
    if(EXISTS ${_stamp})
        file(READ ${_stamp} _old)
        if(NOT _old STREQUAL _hash)
            file(REMOVE_RECURSE ${_bin}/${target}_autogen)
            file(REMOVE ${_bin}/CMakeFiles/${target}_autogen.dir/ParseCache.txt)
        endif()
    endif()
    file(WRITE ${_stamp} "${_hash}")
endfunction()
