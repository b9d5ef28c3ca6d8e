// Frames made one after another, encoded on several cores at once, written
// in order. An animation's frames depend on each other only through the
// picture, which is cheap to move; compressing a frame is most of the work
// and depends on that frame alone. The bytes written do not depend on the
// number of threads.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct frame_work {
    // Fills the pixels of frame `frame` (0, 1, 2, ... in this order, on the
    // calling thread).
    std::function<void(int frame, std::vector<uint8_t>& pixels)> make;
    // Encodes one frame's pixels (on any thread, several at once); false
    // when it failed.
    std::function<bool(int frame, const std::vector<uint8_t>& pixels, std::vector<uint8_t>& encoded)> encode;
    // When set, encodes `count` frames from `frame` on (2 to batch) in one
    // call, each into the bytes encode would give it: frames are then taken
    // up to `batch` at a time wherever that many are ready, on one thread
    // `batch` at a time (an encoder that works on several at once keeps a
    // core busier than one).
    std::function<bool(int frame, size_t count, const std::vector<uint8_t>* const* pixels,
                       std::vector<uint8_t>* const* encoded)>
        encode_batch;
    size_t batch = 1;
    // Takes the encoded frames in order (on the calling thread); false
    // stops the run.
    std::function<bool(int frame, std::vector<uint8_t>& encoded)> write;
};

// The cores this process may run on (its affinity), at least 1.
int usable_cores();

// Runs the frames through make, encode and write on `threads` threads (1:
// all on the calling thread); true when every frame was encoded and
// written.
bool run_frames(int frames, int threads, const frame_work& work);
