# Writes a C++ source that holds text files as string constants, for a
# program that writes them into its output:
#   cmake -DOUTPUT=file.cpp -DFILES="symbol=path;symbol=path" -P embed_text.cmake
# Each file becomes `extern const char symbol[]`, its bytes as they are.
set(source "// Made by embed_text.cmake from the files it names: not to be edited.\n")
foreach(entry IN LISTS FILES)
  string(REGEX MATCH "^([A-Za-z_][A-Za-z0-9_]*)=(.*)$" matched "${entry}")
  if(NOT matched)
    message(FATAL_ERROR "embed_text: \"${entry}\" is not symbol=path")
  endif()
  set(symbol ${CMAKE_MATCH_1})
  set(path ${CMAKE_MATCH_2})
  file(READ "${path}" text)
  # A raw string literal ends at its delimiter, so the text must not hold it.
  string(FIND "${text}" ")embedded\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "embed_text: ${path} holds the raw string delimiter")
  endif()
  # A raw string literal can be long, but compilers cap each piece: the text
  # goes in pieces of at most 60000 bytes, which the compiler joins.
  string(LENGTH "${text}" length)
  string(APPEND source "\nextern const char ${symbol}[];\nconst char ${symbol}[] =\n")
  set(offset 0)
  while(offset LESS length)
    string(SUBSTRING "${text}" ${offset} 60000 piece)
    string(APPEND source "R\"embedded(${piece})embedded\"\n")
    math(EXPR offset "${offset} + 60000")
  endwhile()
  if(length EQUAL 0)
    string(APPEND source "\"\"")
  endif()
  string(APPEND source ";\n")
endforeach()
file(WRITE "${OUTPUT}.new" "${source}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
