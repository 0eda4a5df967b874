import { AxiosError, AxiosHeaders } from 'axios';
import { describe, expect, it } from 'vitest';
import type { TemplateFolder, VaultFolder } from '../../vaultRecords';
import { failureText, UNEXPECTED_ERROR } from '../../../core/http/httpClient';
import { chosenFolderNames, folderSize, folderSuggestions, moveTargets } from './folderRules';

const templates: TemplateFolder[] = [
  { template_category_id: 't1', template_name: 'Taxes', is_common: true },
  { template_category_id: 't2', template_name: 'Medical', is_common: false },
  { template_category_id: 't3', template_name: 'Insurance', is_common: true },
  { template_category_id: 't4', template_name: 'Pets', is_common: false },
];

const folder = (category_id: string, name: string | null, files: VaultFolder['files'] = []): VaultFolder => ({ category_id, name, files });

function failure(status: number, data: unknown): AxiosError {
  const config = { headers: new AxiosHeaders() };
  return new AxiosError('Request failed', 'ERR', config, {}, { status, statusText: '', headers: {}, config, data });
}

describe('folderSuggestions', () => {
  it('drops templates whose name an existing folder has, in the same letter case only', () => {
    const left = folderSuggestions(templates, [folder('1', 'Taxes'), folder('2', 'medical'), folder('3', null)]);
    expect(left.map((t) => t.template_name)).toEqual(['Medical', 'Insurance', 'Pets']);
  });
});

describe('chosenFolderNames', () => {
  it('sends the ticked custom names, then ticked common, then ticked other suggestions', () => {
    const custom = [
      { name: 'Boat', ticked: true },
      { name: 'Old idea', ticked: false },
      { name: 'Garden', ticked: true },
    ];
    expect(chosenFolderNames(custom, templates, new Set(['t4', 't3', 't2']))).toEqual(['Boat', 'Garden', 'Insurance', 'Medical', 'Pets']);
  });
});

describe('moveTargets', () => {
  const list = [folder('1', 'Taxes 2024'), folder('2', 'Old taxes'), folder('3', null), folder('4', 'Medical'), folder('5', '')];
  it('lists named folders containing the search text, case-insensitively, without the open one', () => {
    expect(moveTargets(list, 'TAX', '1').map((f) => f.category_id)).toEqual(['2']);
    expect(moveTargets(list, '', null).map((f) => f.category_id)).toEqual(['1', '2', '4']);
  });
});

describe('folderSize', () => {
  it('adds the sizes, counting missing ones as nothing', () => {
    expect(folderSize(folder('1', 'a', [{ file_id: 'x', size: 1024 }, { file_id: 'y' }, { file_id: 'z', size: 1 }]))).toBe(1025);
  });
});

describe('failureText', () => {
  it.each([
    ['a 400 shows the service message', failure(400, { code: 'invalid-request', message: 'The name is too long.' }), 'The name is too long.'],
    ['a 400 without a message', failure(400, {}), UNEXPECTED_ERROR],
    ['a 500 never shows its message', failure(500, { message: 'boom' }), UNEXPECTED_ERROR],
    ['no response at all', new Error('Network Error'), UNEXPECTED_ERROR],
  ])('%s', (_name, error, text) => {
    expect(failureText(error)).toBe(text);
  });
});
