# Writes the viewer page into a C++ source file as one string, so that the
# program carries it and writes it without any file beside it.
file(READ ${INPUT} page)
string(FIND "${page}" ")VIEWERPAGE\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw string's delimiter")
endif()
file(WRITE ${OUTPUT} "// Made from viewer.html by embed_page.cmake; do not edit.\nextern \"C\" const char VIEWER_TEMPLATE[];\nextern \"C\" const char VIEWER_TEMPLATE[] = R\"VIEWERPAGE(${page})VIEWERPAGE\";\n")
