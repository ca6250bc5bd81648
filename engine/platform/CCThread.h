#pragma once
// A per-thread holder of the platform's autorelease pool. The desktop toolkit keeps no per-thread pool of
// its own, so the holder only marks that its thread set one up; engine objects use the engine's pools.

namespace stage2d {

class CCThread {
 public:
  CCThread() = default;
  ~CCThread();
  CCThread(const CCThread&) = delete;
  CCThread& operator=(const CCThread&) = delete;

  // Called once, at the start of the thread that owns the object.
  void createAutoreleasePool();
  bool hasAutoreleasePool() const { return m_pAutoreasePool != nullptr; }

 private:
  void* m_pAutoreasePool = nullptr;
};

}  // namespace stage2d
