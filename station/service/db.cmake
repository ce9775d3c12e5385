# The station's database access object, its SQLite stand-in and the station's
# globals and settings.
add_library(cv_stndb STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/untSqlQuery.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untDataModule.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/untNBStnCommon.cpp)
target_include_directories(cv_stndb PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(cv_stndb PUBLIC cv_base cv_payload cv_records PkgConfig::SQLITE3 fmt::fmt)
# The program folder of the build holds the delivered database.
add_dependencies(cv_stndb cv_database)
