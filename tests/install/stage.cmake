# Stages an installed engine for the install tests, afresh each run:
#   cmake -DMODE=prefix -DBUILD_DIR=<build> -DTARGET=<prefix> -P stage.cmake
#     cmake --install into the prefix;
#   cmake -DMODE=deb -DBUILD_DIR=<build> -DTARGET=<root> -DPACKAGE_DIR=<dir> -DVERSION=<v> -P stage.cmake
#     cpack -G DEB, then the package unpacked into the root with dpkg-deb -x.
file(REMOVE_RECURSE "${TARGET}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(JOIN " " text ${ARGN})
    message(FATAL_ERROR "failed (${status}): ${text}")
  endif()
endfunction()

if(MODE STREQUAL "prefix")
  run("${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${TARGET}")
elseif(MODE STREQUAL "deb")
  file(REMOVE_RECURSE "${PACKAGE_DIR}")
  get_filename_component(cmake_bin_dir "${CMAKE_COMMAND}" DIRECTORY)
  run("${cmake_bin_dir}/cpack" -G DEB -B "${PACKAGE_DIR}" --config "${BUILD_DIR}/CPackConfig.cmake")
  file(GLOB packages "${PACKAGE_DIR}/talvek_${VERSION}_*.deb")
  list(LENGTH packages count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one talvek_${VERSION}_<arch>.deb in ${PACKAGE_DIR}, found: ${packages}")
  endif()
  run(dpkg-deb -x "${packages}" "${TARGET}")
else()
  message(FATAL_ERROR "MODE must be prefix or deb")
endif()
