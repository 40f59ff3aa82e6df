#include "platform/error/AppError.h"

namespace quendle {

AppError::AppError(int number, QString source, QString description, QString helpFile, int helpContext)
    : std::runtime_error(description.toStdString()),
      m_number(number),
      m_source(std::move(source)),
      m_description(std::move(description)),
      m_helpFile(std::move(helpFile)),
      m_helpContext(helpContext)
{
}

} // namespace quendle
