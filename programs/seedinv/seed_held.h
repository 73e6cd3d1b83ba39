// A memory module owned by one scope of the seed invoice's code: freed when the scope ends unless
// handed on with release().
#pragma once
#include "common/rt/memory_module.h"

struct held {
  memory_module *m = nullptr;
  held() = default;
  explicit held(memory_module *r) : m(r) {}
  ~held() {
    if (m) sb_free_module(m);
  }
  held(const held &) = delete;
  held &operator=(const held &) = delete;
  memory_module *release() {
    memory_module *r = m;
    m = nullptr;
    return r;
  }
};
