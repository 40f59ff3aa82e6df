cmake_minimum_required(VERSION 3.25)
# Checks that every window the program shows and waits on goes through the one question road
# (ui::execQuestion), which the idle log-out and a termination signal see. No source file of the
# program (tests and test kits aside) runs a loop with a plain exec() or shows one of Qt's static
# dialogs, which run a loop of their own (QMessageBox::information, QFileDialog::getOpenFileName,
# ...). Refused:
# - every exec() without arguments (a dialog's, a message box's, an application's);
# - an exec with arguments that runs a loop: QMenu's, QEventLoop's and QDrag's. It is known by the
#   class it is called through (QMenu::exec), by a name the file or its header declares of one of
#   these classes or of a class of the program derived from one, or by what only their exec takes
#   (a point on the screen, event-loop flags, drop actions). A query's exec(sql) is none of these.
#   A context menu run with exec waits like a question, but no ending can answer it: the program
#   shows its menus with popup(), which waits for nothing and closes with its window.
# The source is read as code: comments (// and /* */) and what string and character literals hold
# are taken out first, across lines. So a call split over lines, spaced around '::' or '.', or
# written after a string holding "//" is seen, and one inside a comment or a string is not.
# The few calls that show no window are allowed below, each by its file and its expression (the
# call's text without white space, literals emptied).
#   cmake -DROOT=<source dir> -P CheckQuestions.cmake
# With -DPROBES=<file> it checks the blocks of that file instead (see the file): each must be
# refused, or must pass, as the block says; the proof that the check reads code as code and
# catches a window shown around the road.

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
  # The file-level edits wait for their runner's process in a loop that takes no input and shows
  # no window; it is a long job, whose wait a termination stops.
  "main/edits/FileEdits.cpp loop.exec(QEventLoop::ExcludeUserInputEvents)"
)
set(folders main platform setup logic_engine edits_engine strcmp)

set(s "[ \t\r\n]*")
set(name "[A-Za-z_][A-Za-z0-9_]*")
# The classes whose exec takes arguments and runs a loop; the program's classes derived from one
# join them.
set(loop_classes "QMenu|QEventLoop|QDrag")
# What only their exec takes: a point on the screen, event-loop flags, drop actions.
set(loop_arguments "QCursor::pos|mapToGlobal|globalPos|QEventLoop::|Qt::[A-Za-z]*Action")
set(static_dialog "Q(MessageBox|FileDialog|InputDialog|ColorDialog|FontDialog)${s}::${s}(information|warning|critical|question|about|aboutQt|get[A-Za-z]*)${s}\\(")
string(ASCII 2 comment_end)

set(failures "")
set(used "")

# The code of a source text in out: comments out, literals emptied (their quotes stay), a line
# break in front. Lines stay where they were, but for block comments.
function(code_of text out)
  # Raw strings first: they hold anything up to their own end.
  while(TRUE)
    string(REGEX MATCH "[^A-Za-z0-9_](u8|u|U|L)?R\"([A-Za-z0-9_]*)\\(" opening "\n${text}")
    if(opening STREQUAL "")
      break()
    endif()
    set(closing ")${CMAKE_MATCH_2}\"")
    string(SUBSTRING "${opening}" 1 -1 opening)
    string(FIND "${text}" "${opening}" start)
    string(SUBSTRING "${text}" 0 ${start} before)
    string(LENGTH "${opening}" length)
    math(EXPR start "${start} + ${length}")
    string(SUBSTRING "${text}" ${start} -1 text)
    string(FIND "${text}" "${closing}" end)
    if(end EQUAL -1)
      set(text "")
    else()
      string(LENGTH "${closing}" length)
      math(EXPR end "${end} + ${length}")
      string(SUBSTRING "${text}" ${end} -1 text)
    endif()
    set(text "${before}\"\"${text}")
  endwhile()
  # Escapes, so that a literal ends at its own quote.
  string(REPLACE "\\\\" "" text "${text}")
  string(REPLACE "\\\"" "" text "${text}")
  string(REPLACE "\\'" "" text "${text}")
  # Backslashes left (line splices) mean nothing here, nor do ';', '[' and ']'; all would cut
  # CMake's lists.
  string(REGEX REPLACE "[][;\\]" " " text "${text}")
  # A digit separator (30'000) begins no character literal.
  string(REGEX REPLACE "([0-9])'([0-9])" "\\1\\2" text "${text}")
  # Read in order: a comment, a literal, a run of other code; each comment and literal is then
  # emptied.
  string(REPLACE "*/" "${comment_end}" text "${text}")
  string(REGEX MATCHALL "[^/\"']+|//[^\n]*|/\\*[^${comment_end}]*${comment_end}|\"[^\"\n]*\"|'[^'\n]*'|[/\"']"
         pieces "${text}")
  list(TRANSFORM pieces REPLACE "^//.*" "")
  list(TRANSFORM pieces REPLACE "^/\\*.*" " ")
  list(TRANSFORM pieces REPLACE "^\".*" "\"\"")
  list(TRANSFORM pieces REPLACE "^'.*" "''")
  string(JOIN "" code ${pieces})
  string(REPLACE "${comment_end}" "*/" code "${code}")
  set(${out} "\n${code}" PARENT_SCOPE)
endfunction()

# Appends to the list named out, for each match of pattern in code, the group (a number) of
# name_pattern within the match: the name the match declares.
function(append_declared code pattern name_pattern group out)
  string(REGEX MATCHALL "${pattern}" found "${code}")
  set(declared "${${out}}")
  foreach(f ${found})
    string(REGEX MATCH "${name_pattern}" unused "${f}")
    list(APPEND declared "${CMAKE_MATCH_${group}}")
  endforeach()
  set(${out} "${declared}" PARENT_SCOPE)
endfunction()

# The classes the code derives from a loop class, added to the variable named by classes_var.
function(derived_loop_classes code classes_var)
  set(classes "${${classes_var}}")
  append_declared("${code}"
                  "[^A-Za-z0-9_](class|struct)[ \t\r\n]+${name}${s}(final${s})?:${s}((public|protected|private)[ \t\r\n]+)?(${loop_classes})[^A-Za-z0-9_]"
                  "(class|struct)[ \t\r\n]+(${name})" 2 classes)
  list(JOIN classes "|" classes)
  set(${classes_var} "${classes}" PARENT_SCOPE)
endfunction()

# The names the code declares of a loop class (classes): objects, pointers, references, and names
# given a new one.
function(loop_names code classes out)
  set(names "")
  append_declared("${code}" "[^A-Za-z0-9_](${classes})[ \t\r\n*&>]+${name}" "(${name})$" 1 names)
  append_declared("${code}"
                  "${name}${s}=${s}(new[ \t\r\n]+|std${s}::${s}make_(unique|shared)${s}<${s})(${classes})[^A-Za-z0-9_]"
                  "^(${name})" 1 names)
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# Checks the code of file: a call refused goes to failures, an allowed one to used. classes: the
# loop classes; names: the names declared of them where the file can see them.
function(check_code file code classes names)
  set(found "")
  string(FIND "${code}" "exec" any)
  set(rest "${code}")
  while(NOT any EQUAL -1)
    string(REGEX MATCH "[^A-Za-z0-9_](((${name})?${s}(\\.|->|::)${s})*)exec${s}\\(" head "${rest}")
    if(head STREQUAL "")
      break()
    endif()
    set(receiver "${CMAKE_MATCH_1}")
    string(FIND "${rest}" "${head}" at)
    string(LENGTH "${head}" length)
    math(EXPR at "${at} + ${length}")
    string(SUBSTRING "${rest}" ${at} -1 rest)
    # The arguments, up to the parenthesis that closes the call.
    set(arguments "")
    set(depth 1)
    while(depth GREATER 0)
      string(REGEX MATCH "^[^()]*[()]?" piece "${rest}")
      string(LENGTH "${piece}" length)
      string(SUBSTRING "${rest}" ${length} -1 rest)
      string(APPEND arguments "${piece}")
      if(piece MATCHES "\\($")
        math(EXPR depth "${depth} + 1")
      elseif(piece MATCHES "\\)$")
        math(EXPR depth "${depth} - 1")
      else()
        break() # the text ended
      endif()
    endwhile()
    string(REGEX REPLACE "\\)$" "" arguments "${arguments}")
    string(REGEX REPLACE "[ \t\r\n]" "" receiver "${receiver}")
    string(REGEX REPLACE "[ \t\r\n]" "" arguments "${arguments}")

    set(loop FALSE)
    if(arguments STREQUAL "")
      set(loop TRUE)
    elseif(receiver MATCHES "(^|[^A-Za-z0-9_])(${classes})::$")
      set(loop TRUE)
    elseif(arguments MATCHES "${loop_arguments}")
      set(loop TRUE)
    elseif(receiver MATCHES "(${name})(\\.|->)$")
      if(CMAKE_MATCH_1 IN_LIST names)
        set(loop TRUE)
      endif()
    endif()
    if(NOT loop)
      continue()
    endif()
    set(expression "${receiver}exec(${arguments})")
    if("${file} ${expression}" IN_LIST allowed)
      list(APPEND used "${file} ${expression}")
      continue()
    endif()
    list(APPEND found "${expression}")
  endwhile()
  string(REGEX MATCHALL "${static_dialog}" statics "${code}")
  foreach(call ${statics})
    string(REGEX REPLACE "[ \t\r\n]" "" call "${call}")
    list(APPEND found "${call}")
  endforeach()
  if(found)
    list(JOIN found "  " found)
    string(APPEND failures "  ${file}: ${found}\n")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
  set(used "${used}" PARENT_SCOPE)
endfunction()

if(DEFINED PROBES)
  # Blocks, each opened by a line "@@ refuse FILE" or "@@ accept FILE"; what comes before the
  # first is the file's own words.
  file(READ "${PROBES}" text)
  set(missed "")
  set(probed 0)
  while(TRUE)
    string(FIND "${text}" "\n@@ " at)
    if(at EQUAL -1)
      break()
    endif()
    math(EXPR at "${at} + 4")
    string(SUBSTRING "${text}" ${at} -1 text)
    string(FIND "${text}" "\n" end)
    string(SUBSTRING "${text}" 0 ${end} title)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${text}" ${end} -1 text)
    string(FIND "${text}" "\n@@ " end)
    string(SUBSTRING "${text}" 0 ${end} block)
    if(NOT title MATCHES "^(refuse|accept) ([^ ]+)$")
      message(FATAL_ERROR "A probe block begins with \"@@ refuse FILE\" or \"@@ accept FILE\", not \"@@ ${title}\".")
    endif()
    set(expected "${CMAKE_MATCH_1}")
    set(file "${CMAKE_MATCH_2}")
    code_of("${block}" code)
    set(classes "${loop_classes}")
    derived_loop_classes("${code}" classes)
    loop_names("${code}" "${classes}" names)
    set(failures "")
    check_code("${file}" "${code}" "${classes}" "${names}")
    math(EXPR probed "${probed} + 1")
    if(expected STREQUAL "refuse" AND failures STREQUAL "")
      string(APPEND missed "  let through, in ${file}:\n${block}\n")
    elseif(expected STREQUAL "accept" AND NOT failures STREQUAL "")
      string(APPEND missed "  refused, though no window's loop:\n${failures}")
    endif()
  endwhile()
  if(probed EQUAL 0)
    message(FATAL_ERROR "No probe block found in ${PROBES}.")
  endif()
  if(missed)
    message(FATAL_ERROR "The check misread probes of ${PROBES}:\n${missed}")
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
set(classes "${loop_classes}")
foreach(file ${sources})
  file(READ ${ROOT}/${file} text)
  code_of("${text}" code_${file})
  derived_loop_classes("${code_${file}}" classes)
endforeach()
foreach(file ${sources})
  # A name declared in the header of a .cpp file, or in the .cpp file of a header, is seen too.
  string(REGEX REPLACE "\\.(cpp|h)$" "" base "${file}")
  loop_names("${code_${base}.h}${code_${base}.cpp}" "${classes}" names)
  check_code("${file}" "${code_${file}}" "${classes}" "${names}")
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
