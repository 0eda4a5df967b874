// The signed-in screens' default operations. Registered as their part of the app loads, which every
// signed-in page and a completed sign-in wait for: before any of their queries runs, and before the
// outbox reads what waits from the last session.
import { startOutbox } from '../core/state/outbox/appOutbox';
import { queryClient } from '../core/state/queryClient';
import { registerPeopleOperations } from '../people/api/peopleQueries';
import { registerVaultOperations } from '../vault/api/registerVaultOperations';
import { registerNoteOperations } from '../vault/notes/api/registerNoteOperations';
import { registerPasswordOperations } from '../vault/passwords/api/registerPasswordOperations';
import { resumeUnfinishedUploads } from '../vault/upload/sharedUploadEngine';
import { registerWorkspaceOperations } from '../workspaces/api/registerWorkspaceOperations';

registerVaultOperations(queryClient);
registerPasswordOperations(queryClient);
registerWorkspaceOperations(queryClient);
registerNoteOperations(queryClient);
// After the kinds registered, so that what waits from the last session is shown and sent.
startOutbox(queryClient);
resumeUnfinishedUploads();
registerPeopleOperations(queryClient);
