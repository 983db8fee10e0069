#pragma once
// A modal question or notice on the "PopupMessage" screen: a header, a
// message and up to two buttons. The answer reaches the caller as command
// strings sent when a button is pressed and as the result it polls. One popup
// exists at a time: a new one overwrites the texts and resets the result.

#include "Library/Util/String.h"

class MessageListener;

// Told after the answer's commands have been sent.
class PopupMessageCallback
{
public:
    virtual ~PopupMessageCallback() = default;
    virtual void OnPopupMessageClosed() = 0;
};

class PopupMessage
{
public:
    enum Type
    {
        TYPE_OKONLY = 0,
        TYPE_OKCANCEL = 1,
        TYPE_YESNO = 2,
        TYPE_NOTHING = 3,
    };
    enum Result
    {
        RESULT_NONE_YET = 0,
        RESULT_OK = 1,
        RESULT_CANCEL = 2,
        RESULT_YES = 3,
        RESULT_NO = 4,
    };
    static constexpr int TEXT_OK = 71000;
    static constexpr int TEXT_CANCEL = 71001;
    static constexpr int TEXT_YES = 71002;
    static constexpr int TEXT_NO = 71003;
    static constexpr const char* MENU_NAME = "PopupMessage";

    static void DisplayMessage(const String& header, const String& message, Type type, int defaultButton,
                               const String& onOk, const String& onCancel);
    static void DisplayMessage(MessageListener* listener, const String& header, const String& message, Type type,
                               int defaultButton, const String& onOk, const String& onCancel);
    // Note the order: message first, header second.
    static void Initialize(const String& message, const String& header, Type type, const String& onOk,
                           const String& onCancel, PopupMessageCallback* callback);
    static void OnOk();
    static void OnCancel();
    // Commands separated by ";", each a message name and, after the first
    // blank, its parameter; a result of -1 stops the rest.
    static void SendMessage(const char* commands);
    // Frees the texts; type, result, listener and flags stay.
    static void CleanUp();

    static inline String popupHeader;
    static inline String popupMessage;
    static inline Type popupType = TYPE_OKONLY;
    static inline Result popupResult = RESULT_NONE_YET;
    static inline String popupMessageOnOk;
    static inline String popupMessageOnCancel;
    static inline PopupMessageCallback* callbackObj = nullptr;
    static inline int defaultButton = 0;
    static inline MessageListener* messageListener = nullptr;
    static inline bool onBackAllowed = true;
    static inline bool showHelper = true;
};
