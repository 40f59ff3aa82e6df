cmake_minimum_required(VERSION 3.25)
# Checks that every window the program shows and waits on goes through the one question road
# (ui::execQuestion), which the idle log-out and a termination signal see: no source file of the
# program (tests and test kits aside) runs a window's loop with a plain zero-argument exec(), nor
# shows one of Qt's static dialogs, which run a loop of their own (QMessageBox::information,
# QFileDialog::getOpenFileName, ...). The few exec() calls that show no window are allowed below,
# each by its file and its expression.
#   cmake -DROOT=<source dir> -P CheckQuestions.cmake
# With -DPROBES="file:line,..." it checks those lines as if each file held them, and fails unless
# every one is refused: the proof that the check catches a window shown around the road.

# "file expression": reviewed; an entry that no longer matches anything fails the check too.
set(allowed
  # The question road itself.
  "platform/ui/Prompter.cpp dialog.exec()"
  # SQL statements (QSqlQuery::exec).
  "platform/db/Connection.cpp q->exec()"
  "platform/db/Connection.cpp q.exec()"
  "main/reports/ReportDatabase.cpp to.exec()"
  "setup/lib/DeliveredData.cpp q.exec()"
  # The application's event loop.
  "main/main.cpp app.exec()"
  "main/e2e/Workstation.cpp app.exec()"
  # The sign-on: the start-up's own loop, with no window or handler behind it, in which the main
  # window's load runs; a termination signal ends it through its Cancel.
  "main/main.cpp logon.exec()"
  "main/e2e/Workstation.cpp logon.exec()"
)
set(folders main platform setup logic_engine edits_engine strcmp)

set(exec_call "[A-Za-z0-9_>.:-]*[ \t]*exec[ \t]*\\([ \t]*\\)")
set(static_dialog "Q(MessageBox|FileDialog|InputDialog|ColorDialog|FontDialog)::(information|warning|critical|question|about|aboutQt|get[A-Za-z]*)[ \t]*\\(")

set(failures "")
set(used "")

# Checks one line of a file; a refused call goes to failures (in probe mode, to refused).
function(check_line file line)
  # Only code: what follows // is a comment.
  string(REGEX REPLACE "//.*$" "" code "${line}")
  set(found "")
  string(REGEX MATCHALL "${exec_call}" calls "${code}")
  foreach(call ${calls})
    # An exec() that is part of a longer name (reexec()) is no call of exec.
    if(call MATCHES "[A-Za-z0-9_]exec[ \t]*\\(" AND NOT call MATCHES "(\\.|->|::)[ \t]*exec[ \t]*\\(")
      continue()
    endif()
    string(REGEX REPLACE "[ \t]" "" expression "${call}")
    if("${file} ${expression}" IN_LIST allowed)
      list(APPEND used "${file} ${expression}")
      set(used "${used}" PARENT_SCOPE)
      continue()
    endif()
    list(APPEND found "${expression}")
  endforeach()
  string(REGEX MATCHALL "${static_dialog}" statics "${code}")
  list(APPEND found ${statics})
  if(found)
    string(APPEND failures "  ${file}: ${found}\n")
    set(failures "${failures}" PARENT_SCOPE)
  endif()
endfunction()

if(DEFINED PROBES)
  string(REPLACE "," ";" probes "${PROBES}")
  set(missed "")
  foreach(probe ${probes})
    string(FIND "${probe}" ":" colon)
    string(SUBSTRING "${probe}" 0 ${colon} file)
    math(EXPR start "${colon} + 1")
    string(SUBSTRING "${probe}" ${start} -1 line)
    set(failures "")
    check_line("${file}" "${line}")
    if(failures STREQUAL "")
      list(APPEND missed "${probe}")
    endif()
  endforeach()
  if(missed)
    message(FATAL_ERROR "The check let through ${missed} of the probed lines: ${PROBES}")
  endif()
  return()
endif()

set(sources "")
foreach(folder ${folders})
  file(GLOB_RECURSE found RELATIVE ${ROOT} ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.h)
  list(APPEND sources ${found})
endforeach()
list(FILTER sources EXCLUDE REGEX "(^|/)(tests|testkit)/")
list(SORT sources)
foreach(file ${sources})
  file(STRINGS ${ROOT}/${file} lines REGEX "exec[ \t]*\\(|Q[A-Za-z]*Dialog::|QMessageBox::")
  foreach(line IN LISTS lines)
    check_line("${file}" "${line}")
  endforeach()
endforeach()

foreach(entry ${allowed})
  if(NOT entry IN_LIST used)
    string(APPEND failures "  allowed, but found nowhere (take it off the list): ${entry}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "Windows shown around ui::execQuestion (a window the program waits on is a question: "
                      "show it with ui::execQuestion):\n${failures}")
endif()
