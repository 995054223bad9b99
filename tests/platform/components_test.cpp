// Component ownership, names, notifications and state; the string list.
#include <gtest/gtest.h>

#include "Platform.Classes.h"

#include <memory>
#include <string>
#include <vector>

using namespace Platform::Classes;

namespace {

// Records its own destruction and the notifications it receives; may hold one reference that it clears when the
// referenced component goes away.
class TTracked : public TComponent {
    PLATFORM_CLASS_NO_PROPERTIES(TTracked, TComponent)
public:
    TTracked(TComponent* AOwner, std::wstring AName, std::vector<std::wstring>* Log = nullptr)
        : TComponent(AOwner), FLog(Log) {
        SetName(AName);
    }
    ~TTracked() override {
        if (FLog)
            FLog->push_back(Name() + (IsDestroying() ? L"" : L"(not destroying)"));
    }
    void Notification(TComponent* AComponent, TOperation Operation) override {
        if (Operation == opRemove && AComponent == Reference)
            Reference = nullptr;
        if (Operation == opRemove)
            ++Removals;
        else
            ++Inserts;
        TComponent::Notification(AComponent, Operation);
    }

    TComponent* Reference = nullptr;  // not owned
    int Removals = 0;
    int Inserts = 0;

private:
    std::vector<std::wstring>* FLog;
};

TEST(ComponentOwnership, OwnerFreesOwnedComponentsLastFirstAndMarksThemDestroying) {
    std::vector<std::wstring> log;
    auto* owner = new TTracked(nullptr, L"Owner", &log);
    new TTracked(owner, L"A", &log);
    auto* b = new TTracked(owner, L"B", &log);
    new TTracked(b, L"B1", &log);
    new TTracked(owner, L"C", &log);
    delete owner;
    // The owner's own destructor body runs first, then the owned components go, last first, each with its own.
    const std::vector<std::wstring> expected{L"Owner(not destroying)", L"C", L"B", L"B1", L"A"};
    EXPECT_EQ(log, expected);
}

TEST(ComponentOwnership, FreedComponentLeavesItsOwnersListAndSiblingsHearOfIt) {
    TTracked owner(nullptr, L"Owner");
    auto* a = new TTracked(&owner, L"A");
    auto* b = new TTracked(&owner, L"B");
    auto* c = new TTracked(&owner, L"C");
    a->Reference = b;  // a sibling reference, no free notification needed
    delete b;
    ASSERT_EQ(owner.ComponentCount(), 2);
    EXPECT_EQ(owner.Components(0), a);
    EXPECT_EQ(owner.Components(1), c);
    EXPECT_EQ(a->Reference, nullptr);
    EXPECT_EQ(owner.FindComponent(L"B"), nullptr);
}

TEST(ComponentOwnership, InsertMovesFromPreviousOwnerAndRemoveOnlyTouchesOwnComponents) {
    TTracked first(nullptr, L"First");
    TTracked second(nullptr, L"Second");
    auto* item = new TTracked(&first, L"Item");
    const int insertsBefore = second.Inserts;
    second.InsertComponent(item);
    EXPECT_EQ(item->Owner(), &second);
    EXPECT_EQ(first.ComponentCount(), 0);
    EXPECT_EQ(second.ComponentCount(), 1);
    EXPECT_EQ(second.Inserts, insertsBefore + 1);

    first.RemoveComponent(item);  // not first's: nothing happens
    EXPECT_EQ(item->Owner(), &second);
    second.RemoveComponent(item);
    EXPECT_EQ(item->Owner(), nullptr);
    EXPECT_EQ(item->ComponentIndex(), -1);
    delete item;
}

TEST(ComponentOwnership, OwnershipCyclesAreRefused) {
    TComponent root(nullptr);
    auto* child = new TComponent(&root);
    auto* grandchild = new TComponent(child);
    EXPECT_THROW(grandchild->InsertComponent(&root), EComponentError);
    EXPECT_THROW(child->InsertComponent(child), EComponentError);
    EXPECT_EQ(root.Owner(), nullptr);
    EXPECT_EQ(grandchild->Owner(), child);
}

TEST(ComponentOwnership, IndexAccessIsCheckedAndComponentIndexMoves) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    auto* b = new TComponent(&owner);
    auto* c = new TComponent(&owner);
    EXPECT_THROW(owner.Components(3), EListError);
    EXPECT_THROW(owner.Components(-1), EListError);
    c->SetComponentIndex(0);
    EXPECT_EQ(owner.Components(0), c);
    EXPECT_EQ(owner.Components(1), a);
    EXPECT_EQ(owner.Components(2), b);
    a->SetComponentIndex(99);  // clamped to the end
    EXPECT_EQ(a->ComponentIndex(), 2);
}

TEST(ComponentFreeNotification, ReferenceToAFreedComponentIsClearedInBothDirections) {
    TTracked formA(nullptr, L"FormA");
    TTracked formB(nullptr, L"FormB");
    auto* button = new TTracked(&formA, L"Button");
    auto* menu = new TTracked(&formB, L"Menu");
    button->Reference = menu;
    menu->FreeNotification(button);

    delete menu;
    EXPECT_EQ(button->Reference, nullptr);

    // The link works the other way too: the referenced side hears when the referring one goes.
    auto* other = new TTracked(&formB, L"Other");
    other->FreeNotification(button);
    const int removalsBefore = other->Removals;
    delete button;
    EXPECT_EQ(other->Removals, removalsBefore + 1);
    delete other;  // no link is left behind to a freed component
}

TEST(ComponentFreeNotification, RemovedLinkNoLongerNotifies) {
    TTracked holder(nullptr, L"Holder");
    auto* target = new TTracked(nullptr, L"Target");
    holder.Reference = target;
    target->FreeNotification(&holder);
    target->RemoveFreeNotification(&holder);
    delete target;
    EXPECT_EQ(holder.Removals, 0);
    EXPECT_NE(holder.Reference, nullptr);  // stale by design: the link was removed
}

TEST(ComponentNames, OnlyIdentifiersAreAccepted) {
    struct Case {
        const wchar_t* Name;
        bool Valid;
    };
    const Case cases[] = {{L"Button1", true},    {L"_x", true}, {L"a_b_9", true}, {L"", true},    {L"1Button", false},
                          {L"Two words", false}, {L"Ä", false}, {L"a-b", false},  {L"a.b", false}};
    for (const Case& c : cases) {
        TComponent component(nullptr);
        if (c.Valid) {
            EXPECT_NO_THROW(component.SetName(c.Name)) << c.Name;
            EXPECT_EQ(component.Name(), c.Name);
        } else {
            EXPECT_THROW(component.SetName(c.Name), EComponentError) << c.Name;
            EXPECT_EQ(component.Name(), L"");
        }
    }
}

TEST(ComponentNames, NameIsUniqueAmongSiblingsWithoutRegardToCase) {
    TComponent owner(nullptr);
    auto* first = new TComponent(&owner);
    first->SetName(L"Panel");
    auto* second = new TComponent(&owner);
    EXPECT_THROW(second->SetName(L"PANEL"), EComponentError);
    EXPECT_EQ(second->Name(), L"");
    first->SetName(L"panel");  // its own name in another case
    EXPECT_EQ(owner.FindComponent(L"PaNeL"), first);
    new TComponent(&owner);  // unnamed components do not collide
    EXPECT_EQ(owner.FindComponent(L""), nullptr);

    // Another owner's "Panel" cannot be moved in, and stays where it was.
    TComponent otherOwner(nullptr);
    auto* stranger = new TComponent(&otherOwner);
    stranger->SetName(L"Panel");
    EXPECT_THROW(owner.InsertComponent(stranger), EComponentError);
    EXPECT_EQ(stranger->Owner(), &otherOwner);
    // Without an owner, any valid name goes.
    TComponent loose(nullptr);
    loose.SetName(L"Panel");
}

TEST(ComponentState, LoadingReadingAndDesigningFlags) {
    TComponent owner(nullptr);
    auto* child = new TComponent(&owner);
    owner.BeginLoading();
    EXPECT_EQ(owner.ComponentState() & (csLoading | csReading), TComponentState(csLoading | csReading));
    owner.EndReading();
    EXPECT_TRUE(owner.IsLoading());
    EXPECT_FALSE(owner.IsReading());
    owner.Loaded();
    EXPECT_FALSE(owner.IsLoading());

    owner.SetDesigning(true);
    EXPECT_TRUE(child->IsDesigning());
    auto* late = new TComponent(&owner);  // joins a designed owner
    EXPECT_TRUE(late->IsDesigning());
    EXPECT_EQ(owner.ContainedControlCount(), 0);
    EXPECT_EQ(owner.ContainedControl(0), nullptr);
}

TEST(Persistent, UnrelatedAssignRaisesConversionErrorNamingBothClasses) {
    TStringList list;
    TComponent component(nullptr);
    try {
        list.Assign(&component);
        FAIL() << "no error";
    } catch (const Platform::SysUtils::EConvertError& e) {
        EXPECT_EQ(e.Message(), L"Cannot assign a TComponent to a TStringList");
    }
    EXPECT_THROW(list.Assign(nullptr), Platform::SysUtils::EConvertError);
}

TEST(StringList, SortedListHonoursDuplicatesAndRefusesPositionalChanges) {
    TStringList list;
    list.SetSorted(true);
    list.Add(L"pear");
    list.Add(L"Apple");
    EXPECT_EQ(list.Add(L"banana"), 1);
    EXPECT_EQ(list.Text(), L"Apple\r\nbanana\r\npear\r\n");

    EXPECT_EQ(list.Add(L"APPLE"), 0);  // dupIgnore: case-insensitive match, nothing added
    EXPECT_EQ(list.Count(), 3);
    list.SetDuplicates(dupError);
    EXPECT_THROW(list.Add(L"pear"), EStringListError);
    list.SetDuplicates(dupAccept);
    list.Add(L"pear");
    EXPECT_EQ(list.Count(), 4);

    EXPECT_THROW(list.Insert(0, L"x"), EStringListError);
    EXPECT_THROW(list.SetStrings(0, L"x"), EStringListError);
    int index = -1;
    EXPECT_FALSE(list.Find(L"cherry", index));
    EXPECT_EQ(index, 2);  // where it would go
}

TEST(StringList, IndexOfFollowsCaseSensitivity) {
    TStringList list;
    list.SetText(L"One\r\ntwo");
    EXPECT_EQ(list.IndexOf(L"ONE"), 0);
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf(L"ONE"), -1);
    EXPECT_EQ(list.IndexOf(L"two"), 1);
}

TEST(StringList, TextSplitsAtEveryLineBreakKind) {
    struct Case {
        const wchar_t* Text;
        std::vector<std::wstring> Lines;
    };
    const Case cases[] = {
        {L"", {}},
        {L"a", {L"a"}},
        {L"a\r\nb\r\n", {L"a", L"b"}},
        {L"a\nb\rc", {L"a", L"b", L"c"}},
        {L"a\r\n\r\nb", {L"a", L"", L"b"}},
        {L"\r\n", {L""}},
    };
    for (const Case& c : cases) {
        TStringList list;
        list.SetText(c.Text);
        std::vector<std::wstring> lines;
        for (int i = 0; i < list.Count(); ++i)
            lines.push_back(list[i]);
        EXPECT_EQ(lines, c.Lines) << c.Text;
    }
}

TEST(StringList, ChangeEventsAreHeldBackDuringUpdates) {
    TStringList list;
    int changes = 0, changings = 0;
    list.SetOnChange([&](TObject* sender) {
        EXPECT_EQ(sender, &list);
        ++changes;
    });
    list.SetOnChanging([&](TObject*) { ++changings; });
    list.Add(L"a");
    EXPECT_EQ(changes, 1);
    list.BeginUpdate();
    list.Add(L"b");
    list.Delete(0);
    EXPECT_EQ(changes, 1);
    list.EndUpdate();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(changings, 2);
    list.SetText(L"x\ny\nz");
    EXPECT_EQ(changes, 3);
}

TEST(StringList, IndexesAreCheckedAndAssignCopiesObjectsAndSettings) {
    TStringList list;
    TComponent tagged(nullptr);
    list.AddObject(L"b", &tagged);
    list.Add(L"a");
    EXPECT_THROW(list.Strings(2), EStringListError);
    EXPECT_THROW(list.Delete(-1), EStringListError);
    EXPECT_THROW(list.Insert(3, L"x"), EStringListError);
    list.Insert(2, L"c");  // at the end is allowed

    TStringList copy;
    copy.Add(L"old");
    list.SetSorted(true);
    copy.Assign(&list);
    EXPECT_TRUE(copy.Sorted());
    EXPECT_EQ(copy.Text(), L"a\r\nb\r\nc\r\n");
    EXPECT_EQ(copy.Objects(copy.IndexOf(L"b")), &tagged);
    EXPECT_EQ(copy.IndexOfObject(&tagged), 1);
}

}  // namespace
