// A test's own factory for one sprite class code, put back to the program's on leaving the scope,
// so that later tests in the same process make that class as the program does.
#pragma once

#include "client/world/objects/sprite_manager.h"

class ScopedSpriteClass {
public:
    ScopedSpriteClass(ClassCode code, SpriteFactory factory) : code_(code), earlier_(RegisterSpriteClass(code, factory)) {}
    ~ScopedSpriteClass() { RegisterSpriteClass(code_, earlier_); }
    ScopedSpriteClass(const ScopedSpriteClass&) = delete;
    ScopedSpriteClass& operator=(const ScopedSpriteClass&) = delete;

private:
    ClassCode code_;
    SpriteFactory earlier_;
};
