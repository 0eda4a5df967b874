import type { AxiosInstance } from 'axios';
import { httpClient, JSON_HEADERS, serviceUrl } from '../../../core/http/httpClient';
import { settings } from '../../../core/settings/settings';
import { serviceId } from '../../fileIds';
import type { Note } from '../noteRecords';

export interface NoteFields {
  note_id?: string | number;
  content?: string | null;
  name?: string | null;
}

export const SYNC_TIMEOUT_MS = 10000;

/** Absent fields are left out of the body. */
function noteBody({ content, name, note_id }: NoteFields): NoteFields {
  return {
    ...(content === undefined ? {} : { content }),
    ...(name === undefined ? {} : { name }),
    ...(note_id === undefined ? {} : { note_id }),
  };
}

/** Client of the note service. */
export class NoteService {
  constructor(
    readonly noteAPIBaseUrl: string | undefined,
    private readonly http: AxiosInstance,
  ) {}

  private url(path: string): string {
    return serviceUrl(this.noteAPIBaseUrl, path);
  }

  async createNote(fields: NoteFields): Promise<Note> {
    return (await this.http.post<Note>(this.url('/notes'), noteBody(fields), { headers: JSON_HEADERS })).data;
  }

  async onboardNotes(): Promise<Note[]> {
    return (await this.http.post<Note[]>(this.url('/notes/onboard'), undefined, { headers: JSON_HEADERS })).data;
  }

  async getNotes(signal?: AbortSignal): Promise<Note[]> {
    return (await this.http.get<Note[]>(this.url('/notes'), { headers: JSON_HEADERS, signal })).data;
  }

  async getNote(id: string | number): Promise<Note> {
    return (await this.http.get<Note>(this.url(`/notes/${serviceId(id)}`), { headers: JSON_HEADERS })).data;
  }

  /** Updates the note, or stores it when its id is client-made; answers the stored note. */
  async syncNote(fields: NoteFields): Promise<Note> {
    const config = { headers: JSON_HEADERS, timeout: SYNC_TIMEOUT_MS };
    return (await this.http.post<Note>(this.url('/notes/sync'), noteBody(fields), config)).data;
  }

  async updateNoteName({ noteId, name }: { noteId: string | number; name: string | null }): Promise<Note> {
    return (await this.http.put<Note>(this.url(`/notes/${serviceId(noteId)}/name`), { name }, { headers: JSON_HEADERS })).data;
  }

  async updateNoteContent({ noteId, content }: { noteId: string | number; content: string | null }): Promise<Note> {
    const url = this.url(`/notes/${serviceId(noteId)}/content`);
    return (await this.http.put<Note>(url, { content }, { headers: JSON_HEADERS })).data;
  }

  async deleteNote(id: string | number): Promise<unknown> {
    return (await this.http.delete<unknown>(this.url(`/notes/${serviceId(id)}`), { headers: JSON_HEADERS })).data;
  }
}

export const noteService = new NoteService(settings.NOTE_SERVICE_BASE_URL, httpClient);
