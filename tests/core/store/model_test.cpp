/*
 * Checks that Model hands creating, reading, sorting, updating and deleting on to a JSONConnector.
 * For each test the fixture points HOME and the json path at temporary directories, then builds
 * config, connector and model in that order, since each is constructed from the one before.
 * Changes go in through the model and are read back from the connector as well, so a change that
 * never got past the model would show.
 */
#include "store/model.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <type_traits>
#include <vector>

#include "settings/config.h"
#include "test_files.h"

namespace {

class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("HOME", home.path().c_str(), 1);
        config = std::make_unique<Config>();
        config->set("json", "path", data.path());
        connector = std::make_unique<JSONConnector>(*config);
        model = std::make_unique<Model>(*connector);
    }

    std::vector<std::string> names(const AddressList& records) {
        std::vector<std::string> result;
        for (const auto& record : records) result.push_back(text_of(record, "name"));
        return result;
    }

    // Members are destroyed in reverse order: the model goes before the connector and config it
    // was built on, and the directories go last.
    TempDir home;
    TempDir data;
    std::unique_ptr<Config> config;
    std::unique_ptr<JSONConnector> connector;
    std::unique_ptr<Model> model;
};

}  // namespace

TEST_F(ModelTest, ForwardsEveryOperationToTheStore) {
    static_assert(std::is_void_v<decltype(model->create_new(std::declval<AddressRecord&>()))>,
                  "the model drops the new id");
    for (const char* name : {"b", "c", "a"}) {
        AddressRecord record = {{"name", name}};
        model->create_new(record);
        EXPECT_TRUE(record.contains("record_id")) << "the caller's record gets its id";
    }
    EXPECT_EQ(names(model->get_all()), (std::vector<std::string>{"b", "c", "a"}));
    EXPECT_EQ(names(model->get_all_sorted_by("name")), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(names(model->get_all_sorted_by("name", true)), (std::vector<std::string>{"c", "b", "a"}));

    // Ids count from 0 in order of creation, so id 1 is "c" and the delete below takes "b".
    AddressRecord changed = *model->get_by_id(1);
    changed["name"] = "C";
    model->update_record(changed);
    EXPECT_EQ(text_of(*connector->get_by_id(1), "name"), "C");

    model->delete_by_id(0);
    EXPECT_EQ(names(connector->get_all()), (std::vector<std::string>{"C", "a"}));
    EXPECT_EQ(model->get_by_id(0), std::nullopt);
}
