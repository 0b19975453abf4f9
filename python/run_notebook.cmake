# Executes the class notebook into a scratch folder of the build (never into the source tree):
# cmake -DPYTHON=... -DNOTEBOOK=... -DWORK=... -P run_notebook.cmake
# The notebook asks for the kernel "velmora", as the README's install registers it: here that
# name is registered for the build's interpreter in a Jupyter path of the scratch folder, and
# the kernel inherits PYTHONPATH from this script's environment.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
execute_process(
  COMMAND ${PYTHON} -m ipykernel install --prefix ${WORK}/jupyter --name velmora
          --display-name "Python (velmora)"
  WORKING_DIRECTORY ${WORK}
  OUTPUT_QUIET
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the kernel velmora could not be registered (status ${status})")
endif()
set(ENV{JUPYTER_PATH} ${WORK}/jupyter/share/jupyter)
execute_process(
  COMMAND ${PYTHON} -m nbconvert --to notebook --execute --ExecutePreprocessor.timeout=300
          --output-dir ${WORK} ${NOTEBOOK}
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the notebook ${NOTEBOOK} did not run through (status ${status})")
endif()
