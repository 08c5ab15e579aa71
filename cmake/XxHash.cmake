# xxHash (XXH3-64: the ROM digest, microcode ids, texture and shader keys), found once for the
# tree: every target that hashes links the imported target xxhash::xxhash, which carries the
# header's folder and the library. The projects built on their own (the Clang fuzz programs)
# include this file too.
if(NOT TARGET xxhash::xxhash)
    find_path(XXHASH_INCLUDE_DIR xxhash.h REQUIRED)
    find_library(XXHASH_LIBRARY xxhash REQUIRED)
    add_library(xxhash::xxhash UNKNOWN IMPORTED)
    set_target_properties(xxhash::xxhash PROPERTIES
        IMPORTED_LOCATION ${XXHASH_LIBRARY}
        INTERFACE_INCLUDE_DIRECTORIES ${XXHASH_INCLUDE_DIR})
endif()
