"""Tables as arrays: the orders and the views over the library's memory,
reading and writing with the programs' refusals, and the one exception."""
import gc
import os

import numpy
import pytest

import velumir


def test_upright_is_file_order_upside_down_without_a_copy():
    upright = velumir.smoke()
    in_file_order = velumir.smoke(order="file")
    assert upright.shape == (204, 320) and upright.dtype == numpy.uint16
    assert numpy.array_equal(upright[::-1], in_file_order)
    # The first row is table row 203: its cells' own indices are near 203 * 320.
    assert numpy.array_equal(velumir.identity()[0], numpy.arange(203 * 320, 204 * 320))
    # Views over the table's own memory: nothing was copied.
    assert not upright.flags.owndata and upright.base is not None
    assert upright.strides == (-640, 2) and in_file_order.strides == (640, 2)


def test_bytes_and_arrays_round_trip_in_either_order(tmp_path):
    storm = velumir.hurricane(200, slow="xy")
    data = velumir.to_bytes(storm)
    assert len(data) == velumir.TABLE_BYTES
    assert numpy.array_equal(velumir.from_bytes(data), storm)
    assert numpy.array_equal(velumir.from_bytes(data, order="file"), storm[::-1])
    # A contiguous copy or a plain array from elsewhere is a table as well.
    path = tmp_path / "storm.tab"
    velumir.write(numpy.ascontiguousarray(storm), str(path))
    assert path.read_bytes() == data
    assert numpy.array_equal(numpy.fromfile(path, "<u2").reshape(204, 320), storm[::-1])
    assert numpy.array_equal(velumir.read(str(path)), storm)


def test_every_buffer_gives_the_bytes_it_holds_in_their_order():
    storm = velumir.hurricane(200, slow="xy")
    data = velumir.to_bytes(storm)
    doubled = bytes(byte for byte in data for _ in range(2))
    backwards = numpy.frombuffer(data, numpy.uint8)[::-1].copy()
    cases = [
        ("bytes", data),
        ("bytearray", bytearray(data)),
        ("memoryview", memoryview(data)),
        ("every other byte of a memoryview", memoryview(doubled)[::2]),
        ("every other byte of an array", numpy.frombuffer(doubled, numpy.uint8)[::2]),
        ("an array read backwards", backwards[::-1]),
        ("rows of bytes", numpy.frombuffer(data, numpy.uint8).reshape(204, 640)),
        ("a column-major copy", numpy.asfortranarray(numpy.frombuffer(data, numpy.uint8).reshape(204, 640))),
    ]
    for what, buffer in cases:
        assert bytes(buffer) == data, what
        assert numpy.array_equal(velumir.from_bytes(buffer), storm), what
        assert numpy.array_equal(velumir.read_format(buffer, ".tab"), storm), what


def test_arrays_that_are_no_table_are_refused():
    cases = [
        (numpy.zeros((320, 204), numpy.uint16), "an array of uint16 of shape (320, 204)"),
        (numpy.zeros((204, 320), numpy.int64), "an array of int64 of shape (204, 320)"),
        (numpy.zeros(65280, numpy.uint16), "an array of uint16 of shape (65280,)"),
        ([[0] * 320] * 204, "a list"),
    ]
    for value, what in cases:
        with pytest.raises(velumir.VelumirError) as raised:
            velumir.write(value, "never.tab")
        assert str(raised.value) == f"A table is an array of uint16 of shape (204, 320), not {what}"
        assert raised.value.kind == "table_array_unusable" and raised.value.status == "refused"
    assert not os.path.exists("never.tab")


def test_files_are_read_and_refused_as_the_programs_do(tmp_path):
    short = tmp_path / "short.tab"
    short.write_bytes(b"\0" * 1000)
    long = tmp_path / "long.tab"
    long.write_bytes(b"\0" * (velumir.TABLE_BYTES + 2))
    cases = [
        (str(tmp_path / "missing.tab"), "cannot_open", "cannot_use", f"Failed to open table file {tmp_path}/missing.tab"),
        (str(tmp_path), "cannot_open_folder", "cannot_use", f"Failed to open table file {tmp_path}: it is a folder"),
        (str(short), "table_wrong_size", "input_short", f"{short} is no table: 1000 bytes, not 130560"),
        (str(long), "math_table_too_long", "cannot_use", f"{long} is no table: more than 130560 bytes"),
    ]
    for name, kind, status, text in cases:
        with pytest.raises(velumir.VelumirError) as raised:
            velumir.read(name)
        assert (raised.value.kind, raised.value.status, str(raised.value)) == (kind, status, text)
    assert numpy.array_equal(velumir.read("fold-x"), velumir.word("fold-x"))


def test_a_failed_write_leaves_the_old_file(tmp_path):
    with pytest.raises(velumir.VelumirError) as raised:
        velumir.write(velumir.space(), "/dev/full")
    assert raised.value.kind == "write_failed" and raised.value.status == "write_failed"
    assert str(raised.value) == "Error while writing to output file (disk full?)"
    with pytest.raises(velumir.VelumirError) as raised:
        velumir.write(velumir.space(), str(tmp_path / "no-folder" / "out.tab"))
    assert raised.value.kind == "failed_to_create"
    assert os.listdir(tmp_path) == []


def test_words_orders_and_slowings_that_stand_for_nothing():
    cases = [
        (lambda: velumir.word("fold-z"), "no_table_word"),
        (lambda: velumir.space(order="sideways"), "unknown_row_order"),
        (lambda: velumir.hurricane(slow="z"), "unknown_slowing"),
        (lambda: velumir.from_bytes(b"\0" * 10), "table_bytes_wrong_size"),
        (lambda: velumir.read("a\0b.tab"), "name_holds_nul"),
        (lambda: velumir.write(velumir.space(), "a\0b.tab"), "name_holds_nul"),
    ]
    for call, kind in cases:
        with pytest.raises(velumir.VelumirError) as raised:
            call()
        assert raised.value.kind == kind


def test_check_counts_the_entries_that_name_no_cell():
    table = velumir.identity(order="file").copy()
    velumir.check(table, order="file")
    table[0, 7] = 65280
    table[3, 1] = 65535
    with pytest.raises(velumir.VelumirError) as raised:
        velumir.check(table, order="file")
    assert str(raised.value) == "2 entries name no cell (65280 or more), the first that of cell 7"


def test_a_view_keeps_its_table_alive():
    rows = velumir.space()[10:20]
    kept = rows.copy()
    gc.collect()
    others = [velumir.smoke(speed) for speed in range(30, 60)]
    assert numpy.array_equal(rows, kept) and len(others) == 30
