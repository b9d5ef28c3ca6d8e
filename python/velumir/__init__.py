"""VELUMIR tables as numpy arrays, with the programs' bytes.

A table is a numpy array of uint16 of shape (204, 320): for every cell, the
index (y * 320 + x) of the cell whose pixel it takes. Arrays are upright by
default, as pictures and the exchange formats are: the first row of the
array is table row 203, the top of the display. order="file" gives and
takes them in the table file's order instead, row 0 first. The arrays the
module makes are views over the library's memory, made without a copy
(upright, their rows run backwards through it: numpy.ascontiguousarray()
gives a plain copy for a tool that wants one).

Every problem raises VelumirError, whose text is what the programs print
after "*** ", with its kind's stable name (.kind), the outcome (.status)
and, for a statement, where it stands in its text (.line from 1, .column
from 0).

    import velumir
    storm = velumir.hurricane(200, slow="xy", center=(160, 102))
    velumir.write(storm, "storm.tab")
"""

from ._velumir import (  # noqa: F401
    CELLS,
    HEIGHT,
    TABLE_BYTES,
    WIDTH,
    blend,
    check,
    compare,
    effect,
    flow,
    frames,
    from_bytes,
    gif,
    hurricane,
    identity,
    invert,
    mask,
    mirror,
    period,
    preview,
    read,
    read_format,
    repeat,
    scale,
    shift,
    smoke,
    space,
    StatementWarning,
    then,
    to_bytes,
    VelumirError,
    video,
    webp,
    word,
    write,
    write_format,
)

__all__ = [
    "CELLS", "HEIGHT", "TABLE_BYTES", "WIDTH", "blend", "check", "compare", "effect", "flow", "frames",
    "from_bytes", "gif", "hurricane", "identity", "invert", "mask", "mirror", "period", "preview", "read",
    "read_format", "repeat", "scale", "shift", "smoke", "space", "StatementWarning", "then", "to_bytes",
    "VelumirError", "video", "webp", "word", "write", "write_format",
]
