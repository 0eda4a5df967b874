// Every query and mutation key of the client, in one place. A query key is [name] or [name, params].

export const QUERY_KEY_NAMES = [
  'getMyUserProfile',
  'getUserProfile',
  'getUserProfilePhoto',
  'getUserEvent',
  'getLatestAppVersions',
  'getVaultFiles',
  'getVaultCategoryFileCount',
  'getVaultTemplateCategories',
  'getVaultFileThumbnail',
  'getVaultFileContents',
  'getPasswords',
  'getNotes',
  'getWorkspaces',
  'getWorkspacesWithAllMessages',
  'getWorkspaceAdditionalUsers',
  'getWorkspaceAvatar',
  'getUnreadWorkspaceMessages',
  'getNewMessageReactions',
  'getWorkspaceMessages',
  'getWorkspaceMessage',
  'getWorkspaceMessagesDelta',
  'getWorkspaceMessageChanges',
  'getMessageReactions',
  'getLinkPreviewInfo',
  'getAllWorkspaceFiles',
  'getWorkspaceFiles',
  'getWorkspaceFileThumbnail',
  'getWorkspaceFileContents',
  'getPendingUserRequests',
  'getConnections',
  'getInvitations',
] as const;

export type QueryKeyName = (typeof QUERY_KEY_NAMES)[number];

export const MUTATION_KEY_NAMES = [
  'deletePassword',
  'deleteNote',
  'deleteWorksapce',
  'deleteVaultFile',
  'deleteVaultFiles',
  'updateVaultFile',
  'createVaultFiles',
  'sendWorkspaceMessage',
  'updateWorkspaceMessage',
  'updateWorkspaceFile',
] as const;

export type MutationKeyName = (typeof MUTATION_KEY_NAMES)[number];

type WorkspaceParams = { workspaceId: string };

export const queryKeys = {
  getMyUserProfile: () => ['getMyUserProfile'] as const,
  getUserProfile: (p: { userId: string }) => ['getUserProfile', p] as const,
  getUserProfilePhoto: (p: { userId: string }) => ['getUserProfilePhoto', p] as const,
  getUserEvent: (p: { action: string }) => ['getUserEvent', p] as const,
  getLatestAppVersions: () => ['getLatestAppVersions'] as const,
  getVaultFiles: () => ['getVaultFiles'] as const,
  getVaultCategoryFileCount: (p: { categoryId: string }) => ['getVaultCategoryFileCount', p] as const,
  getVaultTemplateCategories: () => ['getVaultTemplateCategories'] as const,
  getVaultFileThumbnail: (p: { fileId: string; size: string }) => ['getVaultFileThumbnail', p] as const,
  // With `size: "lg"`: the fresh address for a save, or the local bytes of a file being uploaded.
  getVaultFileContents: (p: { fileId: string; size?: string }) => ['getVaultFileContents', p] as const,
  getPasswords: () => ['getPasswords'] as const,
  getNotes: () => ['getNotes'] as const,
  getWorkspaces: () => ['getWorkspaces'] as const,
  getWorkspacesWithAllMessages: () => ['getWorkspacesWithAllMessages'] as const,
  getWorkspaceAdditionalUsers: (p: WorkspaceParams) => ['getWorkspaceAdditionalUsers', p] as const,
  getWorkspaceAvatar: (p: WorkspaceParams) => ['getWorkspaceAvatar', p] as const,
  getUnreadWorkspaceMessages: () => ['getUnreadWorkspaceMessages'] as const,
  getNewMessageReactions: () => ['getNewMessageReactions'] as const,
  getWorkspaceMessages: (p: WorkspaceParams) => ['getWorkspaceMessages', p] as const,
  getWorkspaceMessage: () => ['getWorkspaceMessage'] as const,
  getWorkspaceMessagesDelta: (p: WorkspaceParams) => ['getWorkspaceMessagesDelta', p] as const,
  // Holds the service time from which the next pull of changes across all workspaces starts.
  getWorkspaceMessageChanges: () => ['getWorkspaceMessageChanges'] as const,
  getMessageReactions: (p: { workspaceId: string; messageId: string }) => ['getMessageReactions', p] as const,
  getLinkPreviewInfo: (p: { url: string }) => ['getLinkPreviewInfo', p] as const,
  getAllWorkspaceFiles: () => ['getAllWorkspaceFiles'] as const,
  getWorkspaceFiles: (p: WorkspaceParams) => ['getWorkspaceFiles', p] as const,
  getWorkspaceFileThumbnail: (p: { workspaceId: string; fileId: string; size: string }) =>
    ['getWorkspaceFileThumbnail', p] as const,
  // With `size: "lg"`: the local bytes of a file being uploaded.
  getWorkspaceFileContents: (p: { workspaceId: string; fileId: string; size?: string }) => ['getWorkspaceFileContents', p] as const,
  getPendingUserRequests: () => ['getPendingUserRequests'] as const,
  getConnections: () => ['getConnections'] as const,
  getInvitations: () => ['getInvitations'] as const,
} satisfies Record<QueryKeyName, (...args: never[]) => readonly unknown[]>;

export const mutationKeys = Object.fromEntries(MUTATION_KEY_NAMES.map((name) => [name, [name] as const])) as {
  [K in MutationKeyName]: readonly [K];
};
