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

// How many frames one call of the encoder takes at most.
size_t batch_of(const frame_work& work) { return work.encode_batch ? std::max<size_t>(work.batch, 1) : 1; }

// Encodes `count` frames from `frame` on, whose slots are given in order.
bool encode_some(const frame_work& work, int frame, size_t count, frame_slot* const* slots) {
    for (size_t i = 0; i < count; ++i) slots[i]->encoded.clear();
    if (count == 1) return work.encode(frame, slots[0]->pixels, slots[0]->encoded);
    std::vector<const std::vector<uint8_t>*> pixels(count);
    std::vector<std::vector<uint8_t>*> encoded(count);
    for (size_t i = 0; i < count; ++i) {
        pixels[i] = &slots[i]->pixels;
        encoded[i] = &slots[i]->encoded;
    }
    return work.encode_batch(frame, count, pixels.data(), encoded.data());
}

bool run_on_this_thread(int frames, const frame_work& work) {
    std::vector<frame_slot> slots(batch_of(work));
    std::vector<frame_slot*> taken(slots.size());
    for (int frame = 0; frame < frames;) {
        const size_t count = std::min(slots.size(), static_cast<size_t>(frames - frame));
        for (size_t i = 0; i < count; ++i) {
            work.make(frame + static_cast<int>(i), slots[i].pixels);
            taken[i] = &slots[i];
        }
        if (!encode_some(work, frame, count, taken.data())) return false;
        for (size_t i = 0; i < count; ++i) {
            if (!work.write(frame + static_cast<int>(i), slots[i].encoded)) return false;
        }
        frame += static_cast<int>(count);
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
    const size_t batch = batch_of(work);
    std::vector<frame_slot*> taken(batch);
    std::unique_lock<std::mutex> hold(shared.lock);
    for (;;) {
        // A whole batch, or what is left once every frame is made (the
        // queue is in the frames' order). The maker never waits for a
        // frame still in the queue with fewer than a batch behind it: the
        // slots hold two batches a worker.
        shared.changed.wait(hold, [&] { return shared.stopping || shared.waiting.size() >= batch; });
        if (shared.waiting.empty()) return;
        const int frame = shared.waiting.front();
        const size_t count = std::min(batch, shared.waiting.size());
        for (size_t i = 0; i < count; ++i) {
            taken[i] = &shared.slots[(static_cast<size_t>(frame) + i) % shared.slots.size()];
            shared.waiting.pop_front();
        }
        hold.unlock();
        const bool ok = encode_some(work, frame, count, taken.data());
        hold.lock();
        for (size_t i = 0; i < count; ++i) {
            taken[i]->ok = ok;
            taken[i]->encoded_yet = true;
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
    // Two batches per worker in flight: each finds the next ones made.
    shared.slots.resize(static_cast<size_t>(threads) * 2 * batch_of(work));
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
