# The delivered database: cvDB.db in the program folder, made from schema.sql
# by the sqlite3 shell. Written to a temporary name first so that a failing
# schema never leaves a half-built database behind.
find_program(CV_SQLITE3_SHELL sqlite3 REQUIRED)

set(CV_SCHEMA_SQL ${CMAKE_CURRENT_SOURCE_DIR}/schema.sql CACHE INTERNAL "")
set(CV_DATABASE_FILE ${CV_PROGRAM_DIR}/cvDB.db CACHE INTERNAL "")

add_custom_command(
  OUTPUT ${CV_DATABASE_FILE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CV_PROGRAM_DIR}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${CV_DATABASE_FILE}.tmp
  COMMAND ${CV_SQLITE3_SHELL} -bail ${CV_DATABASE_FILE}.tmp ".read ${CV_SCHEMA_SQL}"
  COMMAND ${CMAKE_COMMAND} -E rename ${CV_DATABASE_FILE}.tmp ${CV_DATABASE_FILE}
  DEPENDS ${CV_SCHEMA_SQL}
  COMMENT "Building the station database cvDB.db"
  VERBATIM)
add_custom_target(cv_database ALL DEPENDS ${CV_DATABASE_FILE})
