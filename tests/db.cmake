# Database tests. DbFixture.h (tests/db) gives other areas' tests a temporary
# program folder with a fresh database made from db/schema.sql: link
# cv_dbfixture to use it.
add_library(cv_dbfixture INTERFACE)
target_include_directories(cv_dbfixture INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/db)
target_link_libraries(cv_dbfixture INTERFACE PkgConfig::SQLITE3)

cv_add_test(test_db
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/db/test_sqlquery.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/db/test_datamodule.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/db/test_stationsettings.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/db/test_statements.cpp
  LIBS cv_stndb cv_dbfixture
  LABELS db)
if(TARGET test_db)
  # One test reads the delivered database of the program folder.
  add_dependencies(test_db cv_database)
endif()
