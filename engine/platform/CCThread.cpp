#include "engine/platform/CCThread.h"

namespace stage2d {

namespace {
int g_poolToken;  // stands for the pool; there is nothing to drain
}

void CCThread::createAutoreleasePool() { m_pAutoreasePool = &g_poolToken; }

CCThread::~CCThread() { m_pAutoreasePool = nullptr; }

}  // namespace stage2d
