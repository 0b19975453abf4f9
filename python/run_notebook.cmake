# Executes the class notebook into a scratch folder of the build (never into the source tree):
# cmake -DPYTHON=... -DNOTEBOOK=... -DWORK=... -P run_notebook.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${PYTHON} -m nbconvert --to notebook --execute --ExecutePreprocessor.timeout=300
          --output-dir ${WORK} ${NOTEBOOK}
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the notebook ${NOTEBOOK} did not run through (status ${status})")
endif()
