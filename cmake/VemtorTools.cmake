# The Python tools: configured with the interpreter found here, which must import numpy and
# matplotlib; written next to the program in the build folder (the tools find the program
# beside themselves) and installed into bin/.
set(VEMTOR_TOOL_NAMES vemtor_06-plot vemtor_06-sweep)
set(VEMTOR_TOOLS_READY OFF)
set(VEMTOR_TOOL_IMPORTS "import numpy, matplotlib; matplotlib.use('Agg'); import matplotlib.pyplot")

# find_program validator: an interpreter that imports what the tools need.
function(vemtor_python_imports_tool_modules result candidate)
  execute_process(COMMAND ${candidate} -c "${VEMTOR_TOOL_IMPORTS}"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

if(VEMTOR_TOOLS)
  # The first python3 on PATH may lack numpy or matplotlib (a virtual environment, pyenv);
  # unless an interpreter is named, FindPython3 is pointed at the first one that has both.
  if(NOT Python3_EXECUTABLE AND NOT CMAKE_VERSION VERSION_LESS 3.25)
    find_program(VEMTOR_TOOL_PYTHON NAMES python3 VALIDATOR vemtor_python_imports_tool_modules)
    if(VEMTOR_TOOL_PYTHON)
      set(Python3_EXECUTABLE ${VEMTOR_TOOL_PYTHON})
    endif()
  endif()
  find_package(Python3 COMPONENTS Interpreter NumPy)
  if(Python3_Interpreter_FOUND AND Python3_NumPy_FOUND)
    execute_process(COMMAND ${Python3_EXECUTABLE} -c "${VEMTOR_TOOL_IMPORTS}"
      RESULT_VARIABLE vemtor_matplotlib_status OUTPUT_QUIET ERROR_QUIET)
    if(vemtor_matplotlib_status EQUAL 0)
      set(VEMTOR_TOOLS_READY ON)
    endif()
  endif()
  if(VEMTOR_TOOLS_READY)
    message(STATUS "vemtor_06 tools use ${Python3_EXECUTABLE}")
    set(VEMTOR_PYTHON ${Python3_EXECUTABLE})
    foreach(tool IN LISTS VEMTOR_TOOL_NAMES)
      configure_file(${CMAKE_CURRENT_SOURCE_DIR}/tools/${tool}.py ${CMAKE_BINARY_DIR}/${tool}
        @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
        WORLD_READ WORLD_EXECUTE)
      install(PROGRAMS ${CMAKE_BINARY_DIR}/${tool} DESTINATION ${CMAKE_INSTALL_BINDIR})
    endforeach()
  else()
    message(WARNING "vemtor_06-plot and vemtor_06-sweep are not configured: no Python 3 that "
      "imports numpy and matplotlib was found (tools/install-deps.sh installs python3-numpy "
      "and python3-matplotlib; -DPython3_EXECUTABLE=... names an interpreter).")
  endif()
endif()
