# Joins text files, in the order given, into one:
#   cmake -DOUTPUT=joined.js "-DFILES=a.js;b.js" -P join_files.cmake
# The page's script is written by concern in files of its own and joined
# into the one script of the page at build time.
set(joined "")
foreach(path IN LISTS FILES)
  file(READ "${path}" text)
  get_filename_component(name "${path}" NAME)
  string(APPEND joined "\n// ---- ${name}\n${text}")
endforeach()
file(WRITE "${OUTPUT}.new" "${joined}")
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
