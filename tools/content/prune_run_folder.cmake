# Removes from the run folder's hand-written data folders every file that no
# longer exists in data/: a mission renamed in data/ must not linger, since
# the game reads every .ini of its Missions folder.
# The generated folders keep only what the generator wrote last (its
# manifest) and the hand-written files of data/: a stale "_alpha" image
# would replace the alpha of the texture beside it.
#   cmake -DDATA_DIR=<data> -DRUN_DIR=<run> -DMANIFEST=<file> -P prune_run_folder.cmake
foreach(folder Missions Libs Menus)
    file(GLOB shipped RELATIVE ${RUN_DIR}/${folder} ${RUN_DIR}/${folder}/*)
    foreach(name ${shipped})
        if(NOT EXISTS ${DATA_DIR}/${folder}/${name})
            message(STATUS "Removing stale ${folder}/${name} from the run folder")
            file(REMOVE ${RUN_DIR}/${folder}/${name})
        endif()
    endforeach()
endforeach()

file(STRINGS ${MANIFEST} generated)
foreach(folder Textures Models Sounds Music)
    file(GLOB present RELATIVE ${RUN_DIR} ${RUN_DIR}/${folder}/*)
    foreach(name ${present})
        list(FIND generated ${name} index)
        if(index EQUAL -1 AND NOT EXISTS ${DATA_DIR}/${name})
            message(STATUS "Removing stale ${name} from the run folder")
            file(REMOVE ${RUN_DIR}/${name})
        endif()
    endforeach()
endforeach()
