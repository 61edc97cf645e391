/*
 * Runs one step and turns whatever it throws into a result code from the caller's table. Framework
 * exceptions are deleted and mapped to their kind's code. A kestException pointer is deleted after
 * its code is read, and a kestError value gives its own code.
 */
#include "protocol/kestFailureCodes.h"

#include "platform/CException.h"
#include "protocol/XMLStoreException.h"
#include "protocol/kestError.h"
#include "protocol/kestException.h"

#include <new>

int RunForFailureCode(const std::function<void()>& step, const kestFailureCodes& codes)
{
    try {
        step();
        return 0;
    } catch (int code) {
        // A thrown 0 would read as success, so codes.zero takes its place.
        return code != 0 ? code : codes.zero;
    } catch (CMemoryException* e) {
        e->Delete();
        return codes.memory;
    } catch (CArchiveException* e) {
        e->Delete();
        return codes.archive;
    } catch (CFileException* e) {
        e->Delete();
        return codes.file;
    } catch (CException* e) {
        e->Delete();
        return codes.other;
    } catch (XMLStoreException* e) {
        XMLStoreException::Delete(e);
        return codes.xml;
    } catch (kestException* e) {
        const int code = e->GetCode();
        delete e;
        return code;
    } catch (const kestError& e) {
        return e.GetErrorCode();
    } catch (const std::bad_alloc&) {
        return codes.memory;
    }
}
