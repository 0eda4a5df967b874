import type { AxiosInstance } from 'axios';
import { httpClient, JSON_HEADERS, serviceUrl, type HttpResponse } from '../../core/http/httpClient';
import { settings } from '../../core/settings/settings';
import { isClientMadeId, OPTIMISTIC_ID_ERROR, serviceId } from '../fileIds';
import type { TemplateFolder, VaultDelta, VaultFile, VaultFolder, VaultList } from '../vaultRecords';

/** What `createVaultFiles` sends per file. */
export interface FileCreationElement {
  content_type: string;
  correlation_id: string;
  description: string;
  name: string;
  size: number;
}

export interface CreateVaultFilesRequest {
  filesData: FileCreationElement[];
  categoryId: string;
}

export interface ImportWorkspaceFilesRequest {
  fileIds: string[];
  workspaceId: string;
  categoryId: string;
  description?: string;
}

export interface FileDetailsUpdate {
  file_id: string;
  name?: string;
  description?: string;
}

/** Client of the vault service (folders, file records, delta pull, moves, imports, content addresses). */
export class VaultService {
  constructor(
    readonly baseServiceUrl: string | undefined,
    /** The vault storage service, which receives the uploaded contents. */
    readonly baseFileServiceUrl: string | undefined,
    private readonly http: AxiosInstance,
  ) {}

  private url(path: string, query?: Record<string, string | number>): string {
    return serviceUrl(this.baseServiceUrl, path, query);
  }

  /** Without a timestamp the vault list; with one the changes since then. */
  getVaultFiles(): Promise<VaultList>;
  getVaultFiles(lastPulledAt: string): Promise<VaultDelta>;
  async getVaultFiles(lastPulledAt?: string | null): Promise<VaultList | VaultDelta> {
    const url = lastPulledAt ? this.url('/files', { last_pulled_at: lastPulledAt }) : this.url('/files');
    return (await this.http.get<VaultList | VaultDelta>(url, { headers: JSON_HEADERS })).data;
  }

  async getVaultCategories(): Promise<VaultFolder[]> {
    return (await this.http.get<VaultFolder[]>(this.url('/categories'), { headers: JSON_HEADERS })).data;
  }

  async getVaultFilesInCategory(categoryId: string): Promise<VaultFile[]> {
    const url = this.url(`/categories/${serviceId(categoryId)}/files`);
    return (await this.http.get<VaultFile[]>(url, { headers: JSON_HEADERS })).data;
  }

  async getLatestVaultFilesByCategory(fileCount = 6): Promise<unknown> {
    const url = this.url('/latest-files-by-category', { file_count: fileCount });
    return (await this.http.get<unknown>(url, { headers: JSON_HEADERS })).data;
  }

  async getVaultTemplateCategories(): Promise<TemplateFolder[]> {
    return (await this.http.get<TemplateFolder[]>(this.url('/template-categories'), { headers: JSON_HEADERS })).data;
  }

  async getVaultCategoryFileCount(categoryId: string, signal?: AbortSignal): Promise<{ count: number }> {
    const url = this.url(`/categories/${serviceId(categoryId)}/file_count`);
    return (await this.http.get<{ count: number }>(url, { headers: JSON_HEADERS, signal })).data;
  }

  async createVaultCategory(name: string): Promise<HttpResponse<VaultFolder>> {
    return this.http.post<VaultFolder>(this.url('/categories'), JSON.stringify({ name }), { headers: JSON_HEADERS });
  }

  async createVaultCategories(names: string[] = []): Promise<HttpResponse<VaultFolder[]>> {
    return this.http.post<VaultFolder[]>(this.url('/categories'), JSON.stringify({ names }), { headers: JSON_HEADERS });
  }

  async renameVaultCategory({ categoryId, name }: { categoryId: string; name: string }): Promise<HttpResponse<unknown>> {
    return this.http.put(this.url(`/categories/${serviceId(categoryId)}/name`), JSON.stringify({ name }), {
      headers: JSON_HEADERS,
    });
  }

  async deleteVaultCategory({ categoryId }: { categoryId: string }): Promise<HttpResponse<unknown>> {
    return this.http.delete(this.url(`/categories/${serviceId(categoryId)}`), { headers: JSON_HEADERS });
  }

  async createVaultFiles({ filesData, categoryId }: CreateVaultFilesRequest): Promise<VaultFile[]> {
    const body = JSON.stringify({ category_id: categoryId, files: filesData });
    return (await this.http.post<VaultFile[]>(this.url('/files'), body, { headers: JSON_HEADERS })).data;
  }

  async searchVaultFiles(text: string, signal?: AbortSignal): Promise<unknown> {
    return (await this.http.post<unknown>(this.url('/search'), JSON.stringify({ text }), { headers: JSON_HEADERS, signal })).data;
  }

  /** Refuses client-made ids before anything is sent. */
  async moveVaultFiles(fileIds: string[], destinationCategoryId: string): Promise<unknown> {
    if (fileIds.some((id) => isClientMadeId(id))) throw new Error(OPTIMISTIC_ID_ERROR);
    const body = JSON.stringify({ file_ids: fileIds, destination_category_id: destinationCategoryId });
    return (await this.http.put<unknown>(this.url('/files/move'), body, { headers: JSON_HEADERS })).data;
  }

  /** Sent only when both the file ids and the workspace are given; resolves undefined otherwise. */
  async importWorkspaceFiles({ fileIds, workspaceId, categoryId, description }: ImportWorkspaceFilesRequest): Promise<VaultFile | VaultFile[] | undefined> {
    if (!fileIds?.length || !workspaceId) return undefined;
    const body = JSON.stringify({ category_id: categoryId, file_ids: fileIds, new_description: description ?? '' });
    const url = this.url(`/files/from-workspace/${serviceId(workspaceId)}/files`);
    return (await this.http.post<VaultFile | VaultFile[]>(url, body, { headers: JSON_HEADERS })).data;
  }

  /** Sent only when the name is non-empty; resolves undefined otherwise. */
  async updateVaultFile({ file_id, name, description }: FileDetailsUpdate): Promise<HttpResponse<unknown> | undefined> {
    if (!name) return undefined;
    return this.http.put(this.url(`/files/${serviceId(file_id)}/metadata`), JSON.stringify({ name, description }), {
      headers: JSON_HEADERS,
    });
  }

  async deleteVaultFile({ fileId }: { fileId: string }): Promise<HttpResponse<unknown>> {
    return this.http.delete(this.url(`/files/${serviceId(fileId)}`), { headers: JSON_HEADERS });
  }

  /** Refuses client-made ids before anything is sent. */
  async deleteVaultFiles(fileIds: string[]): Promise<HttpResponse<unknown>> {
    if (fileIds.some((id) => isClientMadeId(id))) throw new Error(OPTIMISTIC_ID_ERROR);
    return this.http.delete(this.url('/files'), { headers: JSON_HEADERS, data: JSON.stringify({ file_ids: fileIds }) });
  }

  /** A signed address from which the contents can be fetched without a token. */
  async getVaultFileContents(fileId: string, signal?: AbortSignal): Promise<string> {
    const url = this.url(`/files/${serviceId(fileId)}/contents`);
    return (await this.http.get<string>(url, { responseType: 'text', signal })).data;
  }

  /** The thumbnail picture; a client-made id fails at once without a request. */
  async getVaultFileThumbnail(fileId: string, size = 'md', signal?: AbortSignal): Promise<Blob> {
    const url = this.url(`/files/${serviceId(fileId)}/thumbnails/${encodeURIComponent(size)}`);
    return (await this.http.get<Blob>(url, { responseType: 'blob', signal })).data;
  }

  /** Where one file's chunks go and where its upload is completed (the storage service). */
  uploadEndpoints(fileId: string): { uploadUrl: string; completeUrl: string } {
    const id = serviceId(fileId);
    return {
      uploadUrl: serviceUrl(this.baseFileServiceUrl, `/files/${id}/contents/`),
      completeUrl: serviceUrl(this.baseFileServiceUrl, `/files/${id}/complete`),
    };
  }
}

export const vaultService = new VaultService(settings.HOUSEHOLD_SERVICE_BASE_URL, settings.VAULT_FILE_SERVICE_BASE_URL, httpClient);
