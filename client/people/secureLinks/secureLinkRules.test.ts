import { describe, expect, it } from 'vitest';
import { addRecipient, removeRecipient, secureLinkEvent, secureLinkUrl, sharedFileEntries } from './secureLinkRules';

describe('the files of a secure link', () => {
  it('names the own user for vault files and the workspace for workspace files', () => {
    expect(sharedFileEntries([{ file_id: 'a1' }, { file_id: 7, workspace_id: null }], 'me-1')).toEqual([
      { file_id: 'a1', user_id: 'me-1' },
      { file_id: '7', user_id: 'me-1' },
    ]);
    expect(sharedFileEntries([{ file_id: 'a1' }, { file_id: 'w1', workspace_id: 'ws-9' }], 'me-1')).toEqual([
      { file_id: 'a1', user_id: 'me-1' },
      { file_id: 'w1', workspace_id: 'ws-9' },
    ]);
  });

  it.each([
    { files: [{ file_id: 'a1' }, { file_id: 'b2' }], action: 'Vault File Viewer - Secure Link Created', value: 'file_ids: a1, b2' },
    {
      files: [{ file_id: 'a1' }, { file_id: 'w1', workspace_id: 'ws-9' }],
      action: 'Workspace File Viewer - Secure Link Created',
      value: 'file_ids: a1, w1',
    },
    { files: [{ file_id: 'a1', workspace_id: '' }], action: 'Vault File Viewer - Secure Link Created', value: 'file_ids: a1' },
  ])('records $action for $value', ({ files, action, value }) => {
    expect(secureLinkEvent(files)).toEqual({ action, value });
  });
});

describe('the recipients', () => {
  it.each(['', '+1', '+12015550', '2015550123', '+1201555012345', 'not a number'])('never adds %j', (number) => {
    const list = ['+12025550143'];
    expect(addRecipient(list, number)).toBe(list);
  });

  it('appends valid numbers in order and removes one by its place', () => {
    const list = addRecipient(addRecipient([], '+12025550143'), '+447911123456');
    expect(list).toEqual(['+12025550143', '+447911123456']);
    expect(removeRecipient(list, 0)).toEqual(['+447911123456']);
  });
});

describe('the link', () => {
  it('is the portal base, a slash and the link id', () => {
    expect(secureLinkUrl('http://127.0.0.1:8600/portal', '0f3a')).toBe('http://127.0.0.1:8600/portal/0f3a');
  });
});
