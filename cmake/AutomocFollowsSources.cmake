# Sources are found by CONFIGURE_DEPENDS globs: a new file makes Ninja run
# CMake again, but the moc step of a target reruns only when a file it already
# scanned changes, so a new header with Q_OBJECT (a new window) would get no
# moc code and fail to link. Each AUTOMOC target gets one more header of its
# own: the list of its sources as comments, rewritten only when that list
# changes. moc scans it like any header, so a new or removed file reruns moc
# for that target, and nothing else changes.
function(vlt_automoc_follows_sources dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(binary_dir DIRECTORY ${dir} PROPERTY BINARY_DIR)
  foreach(target ${targets})
    get_target_property(automoc ${target} AUTOMOC)
    get_target_property(sources ${target} SOURCES)
    if(automoc AND sources)
      list(SORT sources)
      list(JOIN sources "\n// " listing)
      set(file ${binary_dir}/${target}_sources.h)
      file(CONFIGURE OUTPUT ${file} CONTENT "// Sources of ${target} (written by CMake)\n// ${listing}\n" @ONLY)
      target_sources(${target} PRIVATE ${file})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    vlt_automoc_follows_sources(${sub})
  endforeach()
endfunction()

vlt_automoc_follows_sources(${CMAKE_SOURCE_DIR})
