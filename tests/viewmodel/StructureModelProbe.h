#pragma once

#include "viewmodel/StructureModel.h"

#include <QHash>

// Reaches the structure model's background task tables, which only the model itself and the
// workspace's disconnect touch. A member named through a class derived from StructureModel may
// be taken by pointer there and applied to any StructureModel, so no test needs a model of its
// own type.
class StructureModelProbe : public StructureModel {
public:
    using Tasks = QHash<QString, BackgroundTask>;

    static Tasks &preloads(StructureModel &model)
    {
        return model.*(&StructureModelProbe::m_contentStructurePreloadTasks);
    }
    static Tasks &warmups(StructureModel &model)
    {
        return model.*(&StructureModelProbe::m_queryAutocompleteWarmupTasks);
    }
    static const Tasks &preloads(const StructureModel &model)
    {
        return model.*(&StructureModelProbe::m_contentStructurePreloadTasks);
    }
    static const Tasks &warmups(const StructureModel &model)
    {
        return model.*(&StructureModelProbe::m_queryAutocompleteWarmupTasks);
    }
};
