# Writes the README that is installed for users: the opening of the
# source's README and its sections on using and configuring Pagelark; the
# developer's sections (building, tests, benchmarks, layout) stay in the
# source. Run as cmake -DSOURCE=README.md -DOUTPUT=file -P user_readme.cmake.
file(STRINGS ${SOURCE} lines ENCODING UTF-8)
set(keep ON)
set(text "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## (.*)$")
    if(CMAKE_MATCH_1 STREQUAL "Using it" OR CMAKE_MATCH_1 STREQUAL "Configuration")
      set(keep ON)
    else()
      set(keep OFF)
    endif()
    if(keep AND CMAKE_MATCH_1 STREQUAL "Using it")
      string(APPEND text
        "The manual pages pagelark(1) and pagelark-virtual-printer(1) tell the rest;\n"
        "an example profile is examples/win.ini beside this file.\n\n")
    endif()
  endif()
  if(keep)
    string(APPEND text "${line}\n")
  endif()
endforeach()
file(WRITE ${OUTPUT} "${text}")
