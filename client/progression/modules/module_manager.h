// The module manager: the feature modules of the game world by kind (2, 6, 3, 4 and 5 are made
// when the world starts), each fed the server messages of its kind. The modules' contents come
// with their features; until then a module accepts a message and does nothing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

class CWndManagerEx;

class CModule {
public:
    explicit CModule(int kind) : kind_(kind) {}
    virtual ~CModule() = default;
    virtual void OnMessage(std::span<const uint8_t> message) {}
    int kind() const { return kind_; }

private:
    int kind_;
};

class CModuleManager {
public:
    explicit CModuleManager(CWndManagerEx* wnd) : wnd_(wnd) {}
    // Makes the module of the kind unless one exists; answers it.
    CModule* CreateModule(int kind);
    CModule* Find(int kind) const;
    // Hands a message to the module of the kind; false without one.
    bool Dispatch(int kind, std::span<const uint8_t> message);
    // The kinds in the order they were made.
    const std::vector<int>& Order() const { return order_; }
    CWndManagerEx* wndManager() const { return wnd_; }

private:
    CWndManagerEx* wnd_;
    std::map<int, std::unique_ptr<CModule>> modules_;
    std::vector<int> order_;
};
