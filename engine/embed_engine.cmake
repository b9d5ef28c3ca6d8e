# Puts the engine's script into the page template in place of @ENGINE@:
# one file that loads nothing.
cmake_minimum_required(VERSION 3.25)
file(READ ${ENGINE} engine)
string(FIND "${engine}" "</script" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${ENGINE} holds \"</script\", which would end the page's script element")
endif()
file(READ ${TEMPLATE} page)
string(REPLACE "@ENGINE@" "${engine}" page "${page}")
file(WRITE ${OUTPUT} "${page}")
