"""Animations into files and memory: the programs' refusals, a file made
whole or not at all and never over the start picture, frames as arrays."""
import shutil

import numpy
import pytest

import velumir
from conftest import PICTURE


def refused(call):
    with pytest.raises(velumir.VelumirError) as raised:
        call()
    return raised.value


def test_an_animation_is_written_into_its_file_as_it_is_made_in_memory(tmp_path):
    storm = velumir.hurricane()
    velumir.gif(storm, str(tmp_path / "storm.GIF"), frames=5)
    assert (tmp_path / "storm.GIF").read_bytes() == velumir.gif(storm, frames=5)
    velumir.preview(storm, str(tmp_path / "storm.webp"), frames=3, zoom=1)
    assert (tmp_path / "storm.webp").read_bytes() == velumir.webp(storm, frames=3, zoom=1)
    assert (tmp_path / "storm.webp").read_bytes()[8:12] == b"WEBP"


def test_the_start_picture_is_an_input_that_no_output_replaces(tmp_path):
    picture = tmp_path / "start.png"
    shutil.copy(PICTURE, picture)
    kept = picture.read_bytes()
    problem = refused(lambda: velumir.preview(velumir.space(), str(picture), picture=str(picture), still=True))
    assert (problem.kind, problem.status) == ("would_overwrite_input", "cannot_use")
    assert str(problem) == f"Output file {picture} would overwrite an input file"
    assert picture.read_bytes() == kept and sorted(p.name for p in tmp_path.iterdir()) == ["start.png"]


def test_switches_and_pictures_are_refused_in_tablepreview_s_words(tmp_path):
    storm = velumir.hurricane()
    cases = [
        (lambda: velumir.gif(storm, zoom=5), "preview_switch_number", 'Switch -z takes a zoom from 1 to 4, not "5"'),
        (lambda: velumir.gif(storm, frames=1001), "preview_switch_number",
         'Switch -f takes frames from 1 to 1000, not "1001"'),
        (lambda: velumir.gif(storm, colour=True), "preview_colour_without_picture",
         "Switch -c keeps the colours of a start picture: give one with -i"),
        (lambda: velumir.gif(storm, picture=str(tmp_path / "none.png")), "cannot_open",
         f"Failed to open start picture {tmp_path}/none.png"),
        (lambda: velumir.gif(storm, str(tmp_path / "storm.webp")), "preview_output_ending",
         f"Output file {tmp_path}/storm.webp must end in .gif"),
        (lambda: velumir.preview(storm, ending=".bmp"), "preview_output_ending", None),
    ]
    for call, kind, text in cases:
        problem = refused(call)
        assert problem.kind == kind, str(problem)
        if text is not None:
            assert str(problem) == text
    assert list(tmp_path.iterdir()) == []


def test_frames_show_the_start_picture_upright_in_either_order():
    # The identity keeps the picture as it is: every frame is the picture,
    # its top row at the top of the screen, whichever row 0 stands at.
    from PIL import Image
    picture = numpy.asarray(Image.open(PICTURE).convert("RGB"))
    for top_down in (False, True):
        frames = velumir.frames(velumir.identity(), str(PICTURE), 2, zoom=1, colour=True, top_down=top_down)
        assert frames.shape == (2, 204, 320, 3) and frames.dtype == numpy.uint8 and not frames.flags.owndata
        assert numpy.array_equal(frames[0], picture) and numpy.array_equal(frames[1], picture)
    grey = velumir.frames(velumir.identity(), str(PICTURE), 1, zoom=2)
    assert grey.shape == (1, 408, 640, 3)
    assert numpy.array_equal(grey[0, ::2, ::2, 0], grey[0, 1::2, 1::2, 1])
