/*
 * Gives the widget suites helpers that load the test resources and answer message boxes from a
 * script.
 */
#pragma once
// Shared set-up of the widget-base suites: the test resource set and a
// scripted message box.

#include "platform/MessageBox.h"
#include "platform/ResourceSet.h"

#include <QList>

#include <gtest/gtest.h>

// While alive, it records each request in asked and answers it with the first of answers, or the
// type's default once answers is empty. The destructor puts back the handler it replaced.
class ScriptedMessageBoxes
{
public:
    ScriptedMessageBoxes()
    {
        m_previous = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            asked.append(request);
            return answers.isEmpty() ? DefaultMessageBoxAnswer(request.type) : answers.takeFirst();
        });
    }
    ~ScriptedMessageBoxes() { SetMessageBoxHandler(m_previous); }

    QList<int> answers;
    QList<MessageBoxRequest> asked;

private:
    MessageBoxHandler m_previous;
};

inline void UseTestResources()
{
    // A failed ASSERT here leaves only this helper, not the calling test.
    ASSERT_TRUE(ResourceSet::AddRoot(QStringLiteral(":/testui/")));
    ResourceSet::SetCurrentRoot(QStringLiteral(":/testui/"));
}
