# The engine's script as an ES module, for pages that import it without a
# bundler: the same text, then an export of its two functions (the script's
# own export to node's module.exports is not taken in a module, where no
# `module` is defined).
file(READ ${SCRIPT} text)
file(WRITE ${MODULE} "${text}\nexport { openVelumirEngine, createVelumirEngine };\n")
