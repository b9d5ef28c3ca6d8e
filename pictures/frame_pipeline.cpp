#include "frame_pipeline.hpp"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

int usable_cores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 1;
    return std::max(1, CPU_COUNT(&cores));
}

namespace {

// A frame on its way: made, then encoded, then written and reused.
struct frame_slot {
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> encoded;
    bool encoded_yet = false;
    bool ok = true;
};

bool run_on_this_thread(int frames, const frame_work& work) {
    frame_slot slot, second;
    for (int frame = 0; frame < frames; ++frame) {
        work.make(frame, slot.pixels);
        slot.encoded.clear();
        if (work.encode_two && frame + 1 < frames) {
            work.make(frame + 1, second.pixels);
            second.encoded.clear();
            if (!work.encode_two(frame, slot.pixels, slot.encoded, second.pixels, second.encoded) ||
                !work.write(frame, slot.encoded) || !work.write(frame + 1, second.encoded)) {
                return false;
            }
            ++frame;
            continue;
        }
        if (!work.encode(frame, slot.pixels, slot.encoded) || !work.write(frame, slot.encoded)) return false;
    }
    return true;
}

struct shared_frames {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<frame_slot> slots;  // frame f lives in slot f % size
    std::deque<int> waiting;        // made, not yet taken by a worker
    bool stopping = false;
};

void encode_frames(shared_frames& shared, const frame_work& work) {
    std::unique_lock<std::mutex> hold(shared.lock);
    for (;;) {
        shared.changed.wait(hold, [&] { return shared.stopping || !shared.waiting.empty(); });
        if (shared.waiting.empty()) return;
        const int frame = shared.waiting.front();
        shared.waiting.pop_front();
        // Two at once where the next frame is ready too (the queue is in
        // the frames' order).
        const bool two = work.encode_two && !shared.waiting.empty();
        if (two) shared.waiting.pop_front();
        frame_slot& slot = shared.slots[static_cast<size_t>(frame) % shared.slots.size()];
        frame_slot& next = shared.slots[static_cast<size_t>(frame + 1) % shared.slots.size()];
        hold.unlock();
        slot.encoded.clear();
        bool ok = false;
        if (two) {
            next.encoded.clear();
            ok = work.encode_two(frame, slot.pixels, slot.encoded, next.pixels, next.encoded);
        } else {
            ok = work.encode(frame, slot.pixels, slot.encoded);
        }
        hold.lock();
        slot.ok = ok;
        slot.encoded_yet = true;
        if (two) {
            next.ok = ok;
            next.encoded_yet = true;
        }
        shared.changed.notify_all();
    }
}

// Waits until frame `frame`'s slot is encoded and writes it.
bool write_when_encoded(shared_frames& shared, int frame, const frame_work& work) {
    frame_slot& slot = shared.slots[static_cast<size_t>(frame) % shared.slots.size()];
    std::unique_lock<std::mutex> hold(shared.lock);
    shared.changed.wait(hold, [&] { return slot.encoded_yet; });
    hold.unlock();
    const bool ok = slot.ok && work.write(frame, slot.encoded);
    slot.encoded_yet = false;
    return ok;
}

}  // namespace

bool run_frames(int frames, int threads, const frame_work& work) {
    if (threads <= 1 || frames <= 1) return run_on_this_thread(frames, work);
    shared_frames shared;
    // Two frames per worker in flight (four when it takes two at once):
    // each finds the next ones made.
    shared.slots.resize(static_cast<size_t>(threads) * (work.encode_two ? 4 : 2));
    std::vector<std::thread> workers;
    for (int i = 0; i < threads; ++i) workers.emplace_back(encode_frames, std::ref(shared), std::cref(work));
    bool ok = true;
    int written = 0;
    for (int frame = 0; frame < frames && ok; ++frame) {
        // The slot is free once the frame that used it before is written.
        if (frame - written >= static_cast<int>(shared.slots.size())) ok = write_when_encoded(shared, written++, work);
        if (!ok) break;
        frame_slot& slot = shared.slots[static_cast<size_t>(frame) % shared.slots.size()];
        work.make(frame, slot.pixels);
        std::lock_guard<std::mutex> hold(shared.lock);
        shared.waiting.push_back(frame);
        shared.changed.notify_all();
    }
    {
        std::lock_guard<std::mutex> hold(shared.lock);
        if (!ok) shared.waiting.clear();
        shared.stopping = true;
        shared.changed.notify_all();
    }
    // Every frame handed to a worker is encoded before the workers end.
    for (std::thread& worker : workers) worker.join();
    while (ok && written < frames) ok = write_when_encoded(shared, written++, work);
    return ok;
}
