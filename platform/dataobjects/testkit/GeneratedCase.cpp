#include "platform/dataobjects/testkit/GeneratedCase.h"

#include "platform/dataobjects/NAACCRInfo.h"
#include "platform/dataobjects/RecordObjects.h"
#include "platform/db/Connection.h"
#include "platform/db/Transaction.h"

#include <initializer_list>

namespace quendle::dataobjects::testkit {

void writeGeneratedCase(db::Connection& conn, RecordObjectFactory& factory, const NAACCRInfo& layout,
                        const GeneratedFile& file, const GeneratedCase& shape)
{
    auto fill = [&](RecordObject& o, int record) {
        const FieldValues& v = file.records[size_t(record) % file.records.size()].values;
        for (int i = 1; i <= layout.FieldCount(); ++i) {
            const QString name = layout.FieldName(i).toUpper();
            if (o.IsOwnField(i) && name != "PATIENTID" && name != "MEDREFID" && name != "ABSREFID" && v.at(i))
                o.SetField(i, v.at(i));
        }
        o.SetField("PatientID", QString::number(shape.patientId));
    };
    db::Transaction tx(conn);
    auto p = factory.GetPatient(-1);
    auto t = factory.GetTumors(-1, -1);
    auto a = factory.GetAbstracts(-1, -1, -1);
    for (auto* o : std::initializer_list<RecordObject*>{p.get(), t.get(), a.get()})
        o->SetDisplayValues(false);
    p->AddNew(shape.patientId);
    fill(*p, 0);
    p->Update();
    for (int k = 1; k <= shape.tumors; ++k) {
        t->AddNew(k);
        fill(*t, k);
        if (shape.numberTumors)
            t->SetField("SeqNumCentr", QStringLiteral("%1").arg(k, 2, 10, QLatin1Char('0')));
        t->Update();
    }
    for (int k = 1; k <= shape.abstracts; ++k) {
        a->AddNew(k);
        fill(*a, shape.abstractRecord(k));
        a->SetField("MedRefID", QString::number(shape.abstractTumor(k)));
        a->Update();
    }
    tx.commit();
}

} // namespace quendle::dataobjects::testkit
