// Pixel storage that frames shared between threads give back when their last holder lets go, so
// that the next frame is written without a new allocation. The last holder's give-back and the
// writer's take meet under the pool's lock: storage is never reused while someone still reads it
// (a bare use_count() check cannot promise that). Any thread; the lock is taken alone.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "tavio/image/image.h"

namespace tavio {

class ImageStoragePool {
 public:
  // Keeps at most `keep` storages given back; more are freed.
  explicit ImageStoragePool(size_t keep) : keep_(keep) {}

  // `image`, shared; its storage comes back to `pool` with the last holder.
  static std::shared_ptr<Image> Share(const std::shared_ptr<ImageStoragePool>& pool, Image image) {
    return std::shared_ptr<Image>(new Image(std::move(image)), [pool](Image* done) {
      pool->GiveBack(std::move(done->pixels));
      delete done;
    });
  }

  // A storage given back, if there is one, becomes `image`'s (its size is then set by Resize).
  void TakeInto(Image& image) {
    std::lock_guard guard(lock_);
    if (spare_.empty()) return;
    image.pixels = std::move(spare_.back());
    spare_.pop_back();
  }

 private:
  void GiveBack(std::vector<uint8_t> pixels) {
    std::lock_guard guard(lock_);
    if (spare_.size() < keep_) spare_.push_back(std::move(pixels));
  }

  std::mutex lock_;
  std::vector<std::vector<uint8_t>> spare_;
  const size_t keep_;
};

}  // namespace tavio
