#!/usr/bin/env python3
"""The example of docs/examples/ runs with the build's Python module: it
makes its table from a numpy field, previews it and writes a WebP, whose
frames, as Pillow (libwebp) decodes them, are the module's frames of that
table, every pixel, of which the first has moved the picture's middle.

    check_library_example.py BUILD_FOLDER
"""
import os
import pathlib
import runpy
import subprocess
import sys
import tempfile

SOURCE = pathlib.Path(__file__).resolve().parents[1]
EXAMPLE = SOURCE / "docs" / "examples" / "swirl_from_numpy.py"
PICTURE = SOURCE / "docs" / "landscape.png"


def main():
    if "VELUMIR_EXAMPLE_RUN" not in os.environ:
        # Again in a python3 of its own, with the build's module (and the
        # sanitizers' runtime first where the build has them).
        environment = dict(os.environ, VELUMIR_EXAMPLE_RUN="1", PYTHONDONTWRITEBYTECODE="1",
                           PYTHONPATH=str(pathlib.Path(sys.argv[1]).resolve() / "python"))
        if os.environ.get("VELUMIR_PRELOAD"):
            environment["LD_PRELOAD"] = os.environ["VELUMIR_PRELOAD"]
        return subprocess.run(["/usr/bin/python3", __file__, sys.argv[1]], env=environment).returncode
    import numpy
    from PIL import Image
    import velumir
    failed = []
    with tempfile.TemporaryDirectory() as folder:
        output = pathlib.Path(folder, "swirl.webp")
        sys.argv = [str(EXAMPLE), str(PICTURE), str(output)]
        made = runpy.run_path(str(EXAMPLE), run_name="__main__")
        expected = velumir.frames(made["swirl"], str(PICTURE), 48, zoom=1, colour=True)
        animation = Image.open(output)
        if animation.n_frames != 48:
            failed.append(f"{animation.n_frames} frames, not 48")
        for index in range(min(animation.n_frames, 48)):
            animation.seek(index)
            if not numpy.array_equal(numpy.asarray(animation.convert("RGB")), expected[index]):
                failed.append(f"frame {index + 1} is not the module's")
                break
        picture = numpy.asarray(Image.open(PICTURE).convert("RGB"))
        if numpy.array_equal(expected[0][92:112, 150:170], picture[92:112, 150:170]):
            failed.append("the middle did not turn")
    for line in failed:
        print(line)
    print(f"{3 - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
