// A script over the classes "ItemData" and "PDComp" that checks what holds for objects a script
// makes itself; the client's state and "wndtool lua" must both run it without an error.
#pragma once

// The literal needs its own delimiter, because the script contains a parenthesis followed by a
// quote, which would end a plain raw string. Names the script introduces are local, so a run
// leaves no globals. Error texts are searched with the plain flag, since parentheses are special
// in Lua patterns. Energy index 11 keeps its value while 12 is ignored and reads 0. The weak keys
// let the 20000 objects die, and the second collection matters for userdata with a finalizer: its
// key outlasts the cycle that finalizes it.
inline constexpr const char kLuaClassScript[] = R"lua(
local item, comp = ItemData(), PDComp.new()
assert(getmetatable(item) == ItemData and getmetatable(comp) == PDComp, 'the class table hides the metatable')
assert(getmetatable(ItemData.new()) == ItemData and getmetatable(PDComp()) == PDComp)
assert(item:getadvprop(5) == 0 and item:getadvprop(-1) == 0 and item:getadvprop(0) == 0, 'getadvprop')
comp:setenergy(12, 1)
assert(comp:getenergy(12) == 0 and comp:getenergy(11) == 0, 'energy 12')
comp:setenergy(11, 4)
assert(comp:getenergy(11) == 4 and comp:getwinningattrib() == -1, 'energy 11')
assert(item:getproto() == 0 and item:gettype() == 0 and item:geticon() == 0 and item:getcompose1() == 0)
assert(item:isuserlocked() == false and item:gettimelimit() == 0 and item:getenergy() == 0)
local ok, err = pcall(function() return ItemData.getproto(comp) end)
assert(not ok and err:find("bad argument #1 to 'getproto' (ItemData expected, got userdata)", 1, true), err)
ok, err = pcall(function() return PDComp.gettoken(item) end)
assert(not ok and err:find("bad argument #1 to 'gettoken' (PDComp expected, got userdata)", 1, true), err)
ok, err = pcall(function() return PDComp.gettoken() end)
assert(not ok and err:find("bad argument #1 to 'gettoken' (PDComp expected, got no value)", 1, true), err)
ok, err = pcall(function() return comp:getenergy() end)
assert(not ok and err:find('Not enough parameters', 1, true), err)
ok, err = pcall(function() return item:getadvprop() end)
assert(not ok and err:find('Not enough parameters', 1, true), err)
assert(tostring(item):match('^ItemData %(0x%x+%)$'), tostring(item))
assert(tostring(comp):match('^PDComp %(0x%x+%)$'), tostring(comp))
assert(tostring(item) ~= tostring(ItemData()))
local made = setmetatable({}, {__mode = 'k'})
for i = 1, 10000 do
  made[ItemData()] = true
  made[PDComp.new()] = true
end
collectgarbage('collect')
collectgarbage('collect')
assert(next(made) == nil, 'objects a script made are collected')
)lua";
