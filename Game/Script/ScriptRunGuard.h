#pragma once
// Lets a running script (or script list) learn that a call it made deleted
// it - a command that deletes its own element, for example - so that the run
// stops without touching the deleted object. The object keeps a pointer to
// the guard of its innermost run and marks it from its destructor; a marked
// guard passes the mark on to the run around it.

class ScriptRunGuard
{
public:
    explicit ScriptRunGuard(ScriptRunGuard*& slot_) : slot(slot_), outer(slot_) { slot = this; }
    ~ScriptRunGuard()
    {
        if (deleted)
        {
            // The slot went with the object.
            if (outer != nullptr)
                outer->deleted = true;
            return;
        }
        slot = outer;
    }
    ScriptRunGuard(const ScriptRunGuard&) = delete;
    ScriptRunGuard& operator=(const ScriptRunGuard&) = delete;

    // From the guarded object's destructor.
    static void MarkDeleted(ScriptRunGuard* innermost)
    {
        if (innermost != nullptr)
            innermost->deleted = true;
    }

    bool IsDeleted() const { return deleted; }

private:
    ScriptRunGuard*& slot;
    ScriptRunGuard* outer;
    bool deleted = false;
};
