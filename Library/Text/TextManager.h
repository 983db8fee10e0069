#pragma once
// The localized text table. Least form until it is built: texts set by id, and
// "#<id>" for an id the table lacks.

#include "Library/Base/Singleton.h"
#include "Library/CommonSettings.h"
#include "Library/Debug/CallTrace.h"
#include "Library/Util/String.h"

#include <map>

class TextManager : public Singleton<TextManager>
{
public:
    void Init(CommonSettings::Language language_)
    {
        CallTrace::Record("TextManager::Init");
        language = language_;
    }
    void Exit()
    {
        CallTrace::Record("TextManager::Exit");
        texts.clear();
    }
    void SetText(int id, const char* text) { texts[id] = text; }
    const char* GetText(int id, int)
    {
        std::map<int, String>::iterator it = texts.find(id);
        if (it == texts.end())
            it = texts.emplace(id, String::Create("#%d", id)).first;
        return it->second.c_str();
    }

    CommonSettings::Language language = CommonSettings::LANGUAGE_ENGLISH;

private:
    std::map<int, String> texts;
};
