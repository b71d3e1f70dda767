#pragma once

#include "views/common/Prompter.h"

#include <QDialog>
#include <QPointer>

#include <deque>
#include <functional>
#include <utility>

// A prompter for widget tests: every file panel and question is recorded and answered from
// queues the test fills beforehand; sheets are shown without blocking and kept for the test.
class ScriptedPrompter final : public Prompter
{
public:
    ScriptedPrompter() { Prompter::setCurrent(this); }
    ~ScriptedPrompter() override { Prompter::setCurrent(nullptr); }

    std::deque<std::optional<QString>> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    std::deque<std::optional<QString>> questionAnswers;

    QList<FilePanel> openPanels;
    QList<FilePanel> savePanels;
    QList<Question> questions;
    QList<QPointer<QDialog>> sheets;
    // Run once while the next question or save panel is open, before it is answered: what a
    // user's other actions may change while a modal prompt waits.
    std::function<void()> whileAsking;
    std::function<void()> whileChoosingFile;

    std::optional<QString> chooseFileToOpen(QWidget *, const FilePanel &panel) override
    {
        openPanels.append(panel);
        return next(openAnswers);
    }

    std::optional<QString> chooseFileToSave(QWidget *, const FilePanel &panel) override
    {
        savePanels.append(panel);
        if (whileChoosingFile)
            std::exchange(whileChoosingFile, nullptr)();
        return next(saveAnswers);
    }

    std::optional<QString> ask(QWidget *, const Question &question) override
    {
        questions.append(question);
        if (whileAsking)
            std::exchange(whileAsking, nullptr)();
        return next(questionAnswers);
    }

    void presentSheet(QDialog *sheet) override
    {
        sheets.append(sheet);
        sheet->setWindowModality(Qt::WindowModal);
        sheet->show();
    }

    // The last sheet still open, as the type the test expects.
    template <typename Sheet> Sheet *lastSheet() const
    {
        for (auto it = sheets.crbegin(); it != sheets.crend(); ++it) {
            if (auto *sheet = qobject_cast<Sheet *>(it->data()); sheet && sheet->isVisible())
                return sheet;
        }
        return nullptr;
    }

    QStringList questionTitles() const
    {
        QStringList titles;
        for (const Question &question : questions)
            titles.append(question.title);
        return titles;
    }

private:
    static std::optional<QString> next(std::deque<std::optional<QString>> &answers)
    {
        std::optional<QString> answer;
        if (!answers.empty()) {
            answer.swap(answers.front());
            answers.pop_front();
        }
        return answer;
    }
};
