/*
 * Binds delegates to the methods of a small receiver and checks calls, results, copies and
 * assignment. A delegate holds a plain pointer to the receiver, which therefore has to outlive it.
 */
#include "Library/Events/Delegate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

class Receiver
{
public:
    void Touch() { ++calls; }
    int Twice(int v) { return 2 * v; }
    std::string Join(const std::string& a, int b, char c) { return a + std::to_string(b) + c; }
    bool Flag() { return flag; }
    void Name(std::string& out) { out = "named"; }

    int calls = 0;
    bool flag = true;
};

TEST(Delegate, CallsTheBoundMemberWithItsArguments)
{
    Receiver r;
    // A method without arguments is spelled with void as first argument type and NullType for the
    // rest.
    Delegate<void, void, NullType, NullType> touch(&r, &Receiver::Touch);
    touch();
    touch.Call();
    EXPECT_EQ(r.calls, 2);

    Delegate<int, int> twice(&r, &Receiver::Twice);
    EXPECT_EQ(twice(21), 42);

    Delegate<std::string, const std::string&, int, char> join(&r, &Receiver::Join);
    EXPECT_EQ(join("a", 1, 'b'), "a1b");

    Delegate<bool, void, NullType, NullType> flag(&r, &Receiver::Flag);
    EXPECT_TRUE(flag());

    Delegate<void, std::string&, NullType, NullType> name(&r, &Receiver::Name);
    std::string out;
    // The string goes through by reference; a copy on the way would leave out empty.
    name(out);
    EXPECT_EQ(out, "named");
}

TEST(Delegate, CopiesCloneTheBindingSoTheOriginalMayDie)
{
    Receiver r;
    std::unique_ptr<Delegate<int, int>> original(new Delegate<int, int>(&r, &Receiver::Twice));
    Delegate<int, int> copy(*original);
    Delegate<int, int> assigned;
    EXPECT_FALSE(assigned.IsBound());
    assigned = *original;
    // The source dies before either copy is called, so a binding shared with it would now dangle.
    original.reset();
    EXPECT_EQ(copy(3), 6);
    EXPECT_EQ(assigned(4), 8);
    assigned = assigned; // self-assignment keeps the binding
    EXPECT_EQ(assigned(5), 10);
}

} // namespace
