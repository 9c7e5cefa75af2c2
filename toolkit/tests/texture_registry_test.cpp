/*
 * Exercises a texture registry that hands out ids for pixel providers, forwards copy requests to
 * them and signals when a frame is available. Small providers defined here record what reaches
 * them, so the tests can check results and calls alike. The first test walks one id through its
 * life on a single thread; the other two bring in worker threads to check where the signal is
 * emitted and that unregistering blocks during a copy.
 */
#include "toolkit/qt_texture_registry.h"

#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "event_loop.h"

using toolkit::PixelBuffer;
using toolkit::PixelProvider;
using toolkit::QtTextureRegistry;

namespace {

// Hands out a solid picture whose blue byte is the number of copies made so far.
class CountingProvider : public PixelProvider {
 public:
  CountingProvider(int w, int h) : w_(w), h_(h) {}
  bool copyPixels(PixelBuffer& buffer) override {
    // Takes the count before raising it, so the first copy writes 0 and the second 1. Refused
    // calls count too, since the size check comes later.
    const int n = copies++;
    if (w_ == 0) return false;
    buffer.width = w_;
    buffer.height = h_;
    buffer.pixels.assign(static_cast<size_t>(w_) * h_ * 4, 0);
    for (size_t i = 0; i < buffer.pixels.size(); i += 4) {
      buffer.pixels[i] = static_cast<uint8_t>(n);
      buffer.pixels[i + 3] = 255;
    }
    return true;
  }
  std::atomic<int> copies{0};

 private:
  int w_, h_;
};

}  // namespace

TEST(TextureRegistryTest, RegisterCopyMarkUnregister) {
  QtTextureRegistry registry;
  CountingProvider a(4, 2), b(0, 0);
  const std::int64_t idA = registry.registerTexture(&a);
  const std::int64_t idB = registry.registerTexture(&b);
  EXPECT_NE(idA, idB);
  EXPECT_TRUE(registry.contains(idA));

  PixelBuffer buffer;
  ASSERT_TRUE(registry.copyPixels(idA, buffer));
  EXPECT_EQ(buffer.width, 4);
  EXPECT_EQ(buffer.height, 2);
  EXPECT_EQ(buffer.pixels.size(), 4u * 2 * 4);
  ASSERT_TRUE(registry.copyPixels(idA, buffer));
  EXPECT_EQ(buffer.pixels[0], 1);  // the second copy
  EXPECT_FALSE(registry.copyPixels(idB, buffer));  // provider without a picture

  // The spy must be attached before marking. Its count is read without running an event loop, so a
  // mark made on this thread has to emit before it returns.
  QSignalSpy spy(&registry, &QtTextureRegistry::frameAvailable);
  EXPECT_TRUE(registry.markTextureFrameAvailable(idA));
  EXPECT_FALSE(registry.markTextureFrameAvailable(999));
  ASSERT_EQ(spy.count(), 1);
  EXPECT_EQ(spy.at(0).at(0).toLongLong(), idA);

  EXPECT_TRUE(registry.unregisterTexture(idA));
  EXPECT_FALSE(registry.unregisterTexture(idA));
  EXPECT_FALSE(registry.copyPixels(idA, buffer));
  EXPECT_FALSE(registry.markTextureFrameAvailable(idA));
  // Still 2: the copy attempted after unregistering must fail without reaching the provider.
  EXPECT_EQ(a.copies.load(), 2);
  const std::int64_t idC = registry.registerTexture(&a);
  EXPECT_NE(idC, idA);  // ids are never reused
}

TEST(TextureRegistryTest, FrameAvailableFromAnotherThreadIsEmittedOnTheMainThread) {
  QtTextureRegistry registry;
  CountingProvider provider(2, 2);
  const std::int64_t id = registry.registerTexture(&provider);
  QThread* emittedOn = nullptr;
  int count = 0;
  // With no context object the lambda runs directly in the emitting thread, so currentThread()
  // tells where the emission happened.
  QObject::connect(&registry, &QtTextureRegistry::frameAvailable, [&](qint64 got) {
    emittedOn = QThread::currentThread();
    count += got == id ? 1 : 0;
  });
  bool marked = false;
  std::thread worker([&] { marked = registry.markTextureFrameAvailable(id); });
  // Joining first makes the plain bool safe to read.
  worker.join();
  EXPECT_TRUE(marked);
  ASSERT_TRUE(testsupport::waitUntil([&] { return count == 1; }));
  EXPECT_EQ(emittedOn, registry.thread());
}

TEST(TextureRegistryTest, UnregisterWaitsForARunningCopy) {
  QtTextureRegistry registry;
  struct SlowProvider : PixelProvider {
    std::atomic<bool> inside{false}, release{false}, finished{false};
    bool copyPixels(PixelBuffer&) override {
      inside = true;
      while (!release) std::this_thread::yield();
      finished = true;
      return false;
    }
  } provider;
  const std::int64_t id = registry.registerTexture(&provider);
  std::thread drawer([&] {
    PixelBuffer buffer;
    registry.copyPixels(id, buffer);
  });
  while (!provider.inside) std::this_thread::yield();
  // Release has to come from another thread, because this one is blocked in unregisterTexture. The
  // 20 ms delay keeps the copy running meanwhile; an early return would find finished still false.
  std::thread releaser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    provider.release = true;
  });
  registry.unregisterTexture(id);
  EXPECT_TRUE(provider.finished.load());  // the copy had ended before unregistering returned
  drawer.join();
  releaser.join();
}
